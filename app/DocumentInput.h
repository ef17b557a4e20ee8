#pragma once
// The input of `load`: a regular file stays open and is read in pieces by the store, so that
// a large document is never held whole; anything else (a pipe, a terminal) can be read only
// once and is read whole.

#include <string>

namespace kesmaterial {

class DocumentInput {
public:
    DocumentInput() = default;
    DocumentInput(const DocumentInput&) = delete;
    DocumentInput& operator=(const DocumentInput&) = delete;
    ~DocumentInput();

    // FILE, or standard input for "-"; false with the message of ReadInputFile when it
    // cannot be read.
    bool Open(const std::string& name, std::string& error);

    // The regular file to read in pieces, or -1 when the text is in Text().
    int File() const { return m_fd; }
    const std::string& Text() const { return m_text; }

private:
    int m_fd = -1;
    bool m_bOwnsFd = false;  // standard input stays open
    std::string m_text;
};

}  // namespace kesmaterial
