#pragma once
// A record's value block (ValueBlock.h) as the store file's values column holds it:
// u32 count, count x (i32 column, u32 end of its text), then the texts, UTF-16, one after
// another, all little-endian, so that reading a record is one allocation and, on a
// little-endian machine, plain copies.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CKesDPM_DPD_Serial;

namespace kesdpm {

class ValueBlock;

// Whether the bytes are a well-formed column, as EncodeValues writes them; the server's
// tables hold the same rule (ServerSchema.cpp).
bool ValuesReadable(const unsigned char* bytes, std::size_t size);
void EncodeValues(const CKesDPM_DPD_Serial& serial, std::vector<unsigned char>& out);
// The same of a block that no record need hold any more (what a record held when read).
void EncodeBlock(const ValueBlock* block, std::vector<unsigned char>& out);
// The text of one column of an encoded block; empty when it holds none or is not readable.
std::u16string ColumnText(const unsigned char* bytes, std::size_t size, int column);
// Gives `serial` a block of `guid` and the decoded values, of bytes that ValuesReadable has
// accepted already (ContentRows::RecordOwner asks it of every record a reader reads).
void DecodeReadableValues(const unsigned char* bytes, std::size_t size, std::u16string_view guid,
                          CKesDPM_DPD_Serial& serial);

}  // namespace kesdpm
