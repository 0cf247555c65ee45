// UTF-8 and UTF-16 helpers of the labels: counting and converting text, and the whitespace tests
// used by line breaking. UTF-16 here is one unit per character: values above 0xFFFF are cut to 16
// bits, and malformed input becomes 0xFFFF.
#pragma once

#include <vector>

namespace engine {

// The number of 16-bit units before the terminating 0.
int ccUTF16Length(const unsigned short* str);

// A new zero-terminated copy (delete[]); a null text gives an empty one.
unsigned short* ccUTF16Copy(const unsigned short* str);

// The number of characters of a UTF-8 text. With length -1 the text runs to its terminating 0;
// otherwise a character cut by the byte length is not counted. Never reads past the terminating 0
// or past length bytes.
long ccUTF8Length(const char* text, int length = -1);

// A new zero-terminated UTF-16 array (delete[]) of ccUTF8Length units, with that count in *outLength
// when given; null for a null text. A malformed or truncated sequence gives one 0xFFFF unit.
unsigned short* ccUTF8ToUTF16(const char* text, int length = -1, int* outLength = nullptr);

bool ccIsUnicodeSpace(unsigned short ch);

// Removes the trailing run of spaces (ccIsUnicodeSpace) when the last unit is one.
void ccUTF16TrimTrailingSpaces(std::vector<unsigned short>& str);

// The index of the last element different from c; -1 when there is none.
int ccUTF16LastIndexNotChar(const std::vector<unsigned short>& str, unsigned short c);

// The units before the terminating 0.
std::vector<unsigned short> ccUTF16ToVector(const unsigned short* str);

}  // namespace engine
