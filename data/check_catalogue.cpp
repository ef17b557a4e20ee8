// check_standard_catalogue: checks the standard catalogue before it ships (the rules are in
// rules/CatalogueRules.h).
//
//   check_standard_catalogue        checks the document compiled into the library
//   check_standard_catalogue FILE   checks a document on disk

#include "CatalogueRules.h"
#include "kes/StandardCatalogue.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int Report(const std::vector<std::string>& problems, const std::string& what) {
    for (const std::string& problem : problems) {
        std::cerr << problem << '\n';
    }
    if (!problems.empty()) {
        std::cerr << what << ": " << problems.size() << " problem(s)\n";
        return EXIT_FAILURE;
    }
    std::cout << what << ": OK\n";
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        return Report(kescatalogue::CheckCatalogueDocument(StandardCatalogueDocument()),
                      "standard catalogue");
    }
    if (argc == 2) {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file) {
            std::cerr << argv[1] << ": cannot be read\n";
            return EXIT_FAILURE;
        }
        std::ostringstream text;
        text << file.rdbuf();
        return Report(kescatalogue::CheckCatalogueDocument(text.str()), argv[1]);
    }
    std::cerr << "usage: check_standard_catalogue [FILE]\n";
    return 2;
}
