# cmake -DINPUT=doc.json -DTEMPLATE=file.cpp.in -DOUTPUT=file.cpp -P EmbedDocument.cmake
# Puts the document into a raw string literal. The delimiter must never occur in the text,
# or the literal would end early and the build would fail far from the cause.
foreach(var INPUT TEMPLATE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedDocument.cmake: ${var} is not set")
  endif()
endforeach()

set(KES_DELIMITER "KESCATJSON")
file(READ "${INPUT}" KES_DOCUMENT)
string(FIND "${KES_DOCUMENT}" ")${KES_DELIMITER}\"" delimiter_at)
if(NOT delimiter_at EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )${KES_DELIMITER}\"")
endif()

file(READ "${TEMPLATE}" template_text)
string(CONFIGURE "${template_text}" source_text @ONLY)
file(WRITE "${OUTPUT}" "${source_text}")
