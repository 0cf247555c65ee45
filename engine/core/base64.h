// Base64 decoding (standard alphabet) of the byte payloads that tile maps and particle
// definitions carry as text.
#pragma once

namespace engine {

// Decodes inLength characters of Base64 text. Characters outside the alphabet (line breaks,
// spaces) are skipped; '=' ends the text; a trailing group of one to three characters without
// '=' is dropped. Returns the number of bytes decoded with a new byte array in *out (free it with
// delete[]); 0 with *out = null when the padding is broken.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

}  // namespace engine
