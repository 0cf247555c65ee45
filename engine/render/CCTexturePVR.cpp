// PVR containers: header parsing, level splitting and the upload. Every length is checked against
// the bytes really read, so a damaged or lying file is refused instead of read past its end.
#include "CCTexturePVR.h"

#include "CCConfiguration.h"
#include "CCFileUtils.h"
#include "CCGLStateCache.h"
#include "HostImageDecoder.h"
#include "ZipUtils.h"
#include "ccMacros.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

// Both header layouts are 52 bytes long; every read of a header field sits below this offset, and
// each unpacker refuses shorter data before reading any field.
constexpr unsigned int kHeaderLength = 52;  // both versions
// GL token values for BGRA and the four PVRTC compressed formats, written out here so the table
// below can use them.
constexpr GLenum kGLBGRA = 0x80E1;
constexpr GLenum kPVRTC2RGB = 0x8C01;
constexpr GLenum kPVRTC2RGBA = 0x8C03;
constexpr GLenum kPVRTC4RGB = 0x8C00;
constexpr GLenum kPVRTC4RGBA = 0x8C02;

// The formats, in table order; the uncompressed ones come first, so a GL without PVRTC searches
// only the leading entries of each version's table.
const ccPVRTexturePixelFormatInfo kFormats[] = {
    {GL_RGBA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true, kCCTexture2DPixelFormat_RGBA8888},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true, kCCTexture2DPixelFormat_RGBA4444},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true, kCCTexture2DPixelFormat_RGB5A1},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false, kCCTexture2DPixelFormat_RGB565},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false, kCCTexture2DPixelFormat_RGB888},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_A8},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false, kCCTexture2DPixelFormat_I8},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true, kCCTexture2DPixelFormat_AI88},
    {kPVRTC2RGB, static_cast<GLenum>(-1), static_cast<GLenum>(-1), 2, true, false, kCCTexture2DPixelFormat_PVRTC2},
    {kPVRTC2RGBA, static_cast<GLenum>(-1), static_cast<GLenum>(-1), 2, true, true, kCCTexture2DPixelFormat_PVRTC2},
    {kPVRTC4RGB, static_cast<GLenum>(-1), static_cast<GLenum>(-1), 4, true, false, kCCTexture2DPixelFormat_PVRTC4},
    {kPVRTC4RGBA, static_cast<GLenum>(-1), static_cast<GLenum>(-1), 4, true, true, kCCTexture2DPixelFormat_PVRTC4},
};

// The indices of kFormats, in its order: each entry must name the row at the same position,
// because both version tables turn these values into a row of kFormats.
enum FormatIndex {
    BGRA8888,
    RGBA8888,
    RGBA4444,
    RGBA5551,
    RGB565,
    RGB888,
    A8,
    I8,
    AI88,
    PVRTC2RGB,
    PVRTC2RGBA,
    PVRTC4RGB,
    PVRTC4RGBA
};

// A version 2 file names its format in the low byte of its flags word; this pairs that byte with a
// row of kFormats.
struct Version2Type {
    uint32_t pixelType;
    FormatIndex format;
};

// The first nine entries are the uncompressed formats and the last two the PVRTC ones, so
// unpackPVRv2 searches 9 or all 11 depending on PVRTC support.
const Version2Type kVersion2Types[] = {
    {0x1A, BGRA8888}, {0x12, RGBA8888}, {0x10, RGBA4444}, {0x11, RGBA5551},   {0x13, RGB565},     {0x15, RGB888},
    {0x1B, A8},       {0x16, I8},       {0x17, AI88},     {0x18, PVRTC2RGBA}, {0x19, PVRTC4RGBA},
};

// Packs four channel letters into the low 32 bits and their bit widths into the high 32, byte by
// byte from the lowest. This matches the 64-bit pixel format that readU64 takes from a version 3
// header, so whole formats compare as one number.
constexpr uint64_t channels(char c0, char c1, char c2, char c3, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<uint64_t>(static_cast<uint8_t>(c0)) | static_cast<uint64_t>(static_cast<uint8_t>(c1)) << 8 |
           static_cast<uint64_t>(static_cast<uint8_t>(c2)) << 16 |
           static_cast<uint64_t>(static_cast<uint8_t>(c3)) << 24 | static_cast<uint64_t>(b0) << 32 |
           static_cast<uint64_t>(b1) << 40 | static_cast<uint64_t>(b2) << 48 | static_cast<uint64_t>(b3) << 56;
}

// A version 3 pixel format value paired with its row of kFormats.
struct Version3Type {
    uint64_t pixelFormat;
    FormatIndex format;
};

// The PVRTC entries use the small values 0 to 3 with an empty high word. Because they come last, a
// GL without PVRTC searches only the first nine entries.
const Version3Type kVersion3Types[] = {
    {channels('b', 'g', 'r', 'a', 8, 8, 8, 8), BGRA8888},
    {channels('r', 'g', 'b', 'a', 8, 8, 8, 8), RGBA8888},
    {channels('r', 'g', 'b', 'a', 4, 4, 4, 4), RGBA4444},
    {channels('r', 'g', 'b', 'a', 5, 5, 5, 1), RGBA5551},
    {channels('r', 'g', 'b', 0, 5, 6, 5, 0), RGB565},
    {channels('r', 'g', 'b', 0, 8, 8, 8, 0), RGB888},
    {channels('a', 0, 0, 0, 8, 0, 0, 0), A8},
    {channels('l', 0, 0, 0, 8, 0, 0, 0), I8},
    {channels('l', 'a', 0, 0, 8, 8, 0, 0), AI88},
    {0, PVRTC2RGB},
    {1, PVRTC2RGBA},
    {2, PVRTC4RGB},
    {3, PVRTC4RGBA},
};

// Header fields are little-endian: the byte at p becomes bits 0 to 7, whatever the host's byte
// order.
uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t readU64(const unsigned char* p) {
    return static_cast<uint64_t>(readU32(p)) | static_cast<uint64_t>(readU32(p + 4)) << 32;
}

// Zero is excluded. Any other value with a single set bit passes, because subtracting one clears
// that bit and sets only bits below it.
bool isPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// The size of one level: PVRTC data comes in blocks of 4 by 4 (4 bits a pixel) or 8 by 4 (2 bits)
// pixels and takes at least 2 by 2 blocks; other formats are plain pixels.
unsigned int levelSize(const ccPVRTexturePixelFormatInfo& info, unsigned int width, unsigned int height) {
    // Uncompressed formats use 1 by 1 blocks, so the formula below becomes width times height
    // times bytes per pixel. For example, RGB565 at 3 by 5 gives 15 × 2 = 30 bytes.
    unsigned int blockWidth = 1, blockHeight = 1;
    if (info.compressed) {
        blockWidth = info.bpp == 4 ? 4 : 8;
        blockHeight = 4;
    }
    unsigned int widthBlocks = width / blockWidth;
    unsigned int heightBlocks = height / blockHeight;
    // The two-block minimum: PVRTC4 at 16 by 16 is 4 × 4 blocks of 8 bytes, or 128 bytes, while at
    // 4 by 4 the single block is raised to 2 × 2, giving 32 bytes.
    if (info.compressed) {
        widthBlocks = std::max(widthBlocks, 2u);
        heightBlocks = std::max(heightBlocks, 2u);
    }
    // Computed in 64 bits and clamped. A clamped uncompressed level can never fit, so the level
    // loops refuse it instead of using a wrapped small size.
    const uint64_t size = static_cast<uint64_t>(widthBlocks) * heightBlocks * (blockWidth * blockHeight * info.bpp / 8);
    return size > UINT32_MAX ? UINT32_MAX : static_cast<unsigned int>(size);
}

}  // namespace

CCTexturePVR::CCTexturePVR() : m_asMipmaps{} {
    reset();
}

CCTexturePVR::~CCTexturePVR() {
    // A texture adopted through setRetainName belongs to its new owner and is left alive.
    if (m_uName != 0 && !m_bRetainName) ccGLDeleteTexture(m_uName);
}

// Returns every field to "nothing loaded". The mipmap records are left as they are; only the first
// m_uNumberOfMipmaps of them are read.
void CCTexturePVR::reset() {
    m_uNumberOfMipmaps = 0;
    m_uWidth = 0;
    m_uHeight = 0;
    m_uName = 0;
    m_bHasAlpha = false;
    m_bHasPremultipliedAlpha = false;
    m_bForcePremultipliedAlpha = false;
    m_bRetainName = false;
    m_eFormat = kCCTexture2DPixelFormat_Default;
    m_pPixelFormatInfo = nullptr;
}

bool CCTexturePVR::unpackPVRv2(const unsigned char* data, unsigned int len) {
    if (!data || len < kHeaderLength) return false;
    // The version 2 magic sits at the end of the header, at bytes 44 to 47, not at its start.
    if (data[44] != 'P' || data[45] != 'V' || data[46] != 'R' || data[47] != '!') return false;
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    const uint32_t height = readU32(data + 4);
    const uint32_t width = readU32(data + 8);
    const uint32_t flags = readU32(data + 16);
    const uint32_t dataLength = readU32(data + 20);
    const uint32_t alphaMask = readU32(data + 40);
    CC_FAIL_IF(width == 0 || height == 0, false, "a PVR file of %ux%u pixels holds no picture", width, height);
    if (!host::imageSizeAllowed(width, height, "PVR")) return false;
    // Only this version 2 path checks that each side is a power of two when the GL lacks NPOT
    // support.
    if (!configuration->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        CC_FAIL_RETURN(false, "a %ux%u PVR texture needs power-of-two sides on this GL", width, height);
    }
    const uint32_t pixelType = flags & 0xFF;
    const size_t searched = configuration->supportsPVRTC() ? 11 : 9;
    const ccPVRTexturePixelFormatInfo* info = nullptr;
    for (size_t i = 0; i < searched; ++i) {
        // No two entries share a pixel type, so at most one match is found and the loop has no
        // need to stop early.
        if (kVersion2Types[i].pixelType == pixelType) info = &kFormats[kVersion2Types[i].format];
    }
    CC_FAIL_IF(!info, false, "PVR pixel type 0x%02X is not supported on this GL", pixelType);

    m_pPixelFormatInfo = info;
    m_uWidth = width;
    m_uHeight = height;
    // Version 2 takes alpha from the header's alpha mask rather than from the format row.
    m_bHasAlpha = alphaMask != 0;
    m_eFormat = info->ccPixelFormat;
    m_uNumberOfMipmaps = 0;
    // A header announcing no pixel data is accepted with zero levels. createGLTexture then uploads
    // nothing, and the name stays 0.
    if (dataLength == 0) return true;
    // len is at least kHeaderLength here, so the subtraction cannot wrap.
    CC_FAIL_IF(dataLength > len - kHeaderLength, false,
               "the PVR header announces %u bytes of pixels but the file has %u after its header", dataLength,
               len - kHeaderLength);

    const unsigned char* pixels = data + kHeaderLength;
    unsigned int offset = 0;
    unsigned int levelWidth = width, levelHeight = height;
    // Levels are cut one after another until the announced data is used up. For example, RGBA8888
    // at 4 by 4 with 84 bytes gives levels of 64, 16 and 4 bytes, which is three levels.
    while (offset < dataLength) {
        CC_FAIL_IF(info == &kFormats[BGRA8888] && !configuration->supportsBGRA8888(), false,
                   "BGRA8888 PVR textures are not supported on this GL");
        CC_FAIL_IF(m_uNumberOfMipmaps == CC_PVRMIPMAP_MAX, false, "the PVR file holds more than %u levels",
                   CC_PVRMIPMAP_MAX);
        const unsigned int size = levelSize(*info, levelWidth, levelHeight);
        const unsigned int left = dataLength - offset;
        // Uncompressed levels must fit whole. A compressed level may be shorter than levelSize
        // computes and takes whatever bytes are left, so the loop always advances while offset <
        // dataLength.
        CC_FAIL_IF(!info->compressed && size > left, false, "PVR level %u needs %u bytes but only %u are left",
                   m_uNumberOfMipmaps, size, left);
        const unsigned int packet = std::min(size, left);
        m_asMipmaps[m_uNumberOfMipmaps].address = pixels + offset;
        m_asMipmaps[m_uNumberOfMipmaps].len = packet;
        m_uNumberOfMipmaps++;
        offset += packet;
        // Each level halves both sides, but never below 1: a 4 by 1 level is followed by 2 by 1,
        // then 1 by 1.
        levelWidth = std::max(levelWidth >> 1, 1u);
        levelHeight = std::max(levelHeight >> 1, 1u);
    }
    return true;
}

bool CCTexturePVR::unpackPVRv3(const unsigned char* data, unsigned int len) {
    if (!data || len < kHeaderLength) return false;
    // The version 3 magic is the three letters followed by the byte value 3, at the very start of
    // the file.
    if (data[0] != 'P' || data[1] != 'V' || data[2] != 'R' || data[3] != 3) return false;
    CCConfiguration* configuration = CCConfiguration::sharedConfiguration();
    const uint32_t flags = readU32(data + 4);
    const uint64_t pixelFormat = readU64(data + 8);
    const uint32_t height = readU32(data + 24);
    const uint32_t width = readU32(data + 28);
    const uint32_t mipmaps = readU32(data + 44);
    const uint32_t metadataLength = readU32(data + 48);

    const size_t searched = configuration->supportsPVRTC() ? 13 : 9;
    const ccPVRTexturePixelFormatInfo* info = nullptr;
    for (size_t i = 0; i < searched; ++i) {
        if (kVersion3Types[i].pixelFormat == pixelFormat) info = &kFormats[kVersion3Types[i].format];
    }
    CC_FAIL_IF(!info, false, "PVR pixel format 0x%016llX is not supported on this GL",
               static_cast<unsigned long long>(pixelFormat));
    CC_FAIL_IF(width == 0 || height == 0, false, "a PVR file of %ux%u pixels holds no picture", width, height);
    if (!host::imageSizeAllowed(width, height, "PVR")) return false;

    m_pPixelFormatInfo = info;
    m_bHasAlpha = info->alpha;
    // Version 3 files always force premultiplied alpha; flag bit 2 says whether the pixels are
    // already premultiplied.
    m_bForcePremultipliedAlpha = true;
    m_bHasPremultipliedAlpha = (flags & 2) != 0;
    m_uWidth = width;
    m_uHeight = height;
    m_eFormat = info->ccPixelFormat;
    // Set before the level count is checked. On the failure paths below the object is reset or
    // released, so this value is not used for upload.
    m_uNumberOfMipmaps = mipmaps;
    if (mipmaps == 0) return true;
    CC_FAIL_IF(mipmaps > CC_PVRMIPMAP_MAX, false, "the PVR file announces %u levels; at most %u are read", mipmaps,
               CC_PVRMIPMAP_MAX);
    // Level data starts after the header and the metadata block. This check keeps that start
    // within the file, so len - offset below cannot wrap.
    CC_FAIL_IF(metadataLength > len - kHeaderLength, false,
               "the PVR metadata of %u bytes runs past the end of the %u-byte file", metadataLength, len);

    unsigned int offset = kHeaderLength + metadataLength;
    unsigned int levelWidth = width, levelHeight = height;
    // Unlike version 2, the header gives the level count; the loop reads exactly that many levels,
    // each sized from the halved dimensions.
    for (unsigned int level = 0; level < mipmaps; ++level) {
        CC_FAIL_IF(info == &kFormats[BGRA8888] && !configuration->supportsBGRA8888(), false,
                   "BGRA8888 PVR textures are not supported on this GL");
        const unsigned int size = levelSize(*info, levelWidth, levelHeight);
        const unsigned int left = len - offset;
        CC_FAIL_IF(!info->compressed && size > left, false, "PVR level %u needs %u bytes but only %u are left", level,
                   size, left);
        const unsigned int packet = std::min(size, left);
        m_asMipmaps[level].address = data + offset;
        m_asMipmaps[level].len = packet;
        offset += packet;
        levelWidth = std::max(levelWidth >> 1, 1u);
        levelHeight = std::max(levelHeight >> 1, 1u);
    }
    return true;
}

bool CCTexturePVR::createGLTexture() {
    // Nothing to upload is success: the object keeps name 0.
    if (m_uNumberOfMipmaps == 0) return true;
    if (m_uName != 0) ccGLDeleteTexture(m_uName);
    // Rows of 1-, 2- or 3-byte pixels are seldom 4-byte aligned, for example RGB888 at width 5 is
    // 15 bytes. An alignment of 1 makes GL read rows packed exactly as the file stores them.
    CC_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    // Pending errors are drained first, so the ccGLTakeError after each upload reports only that
    // upload.
    for (GLenum stale = ccGLTakeError(); stale != GL_NO_ERROR; stale = ccGLTakeError()) {
        CCLog("CCTexturePVR: an earlier GL error 0x%04X was still pending", static_cast<unsigned>(stale));
    }
    CC_GL(glGenTextures(1, &m_uName));
    ccGLBindTexture2D(m_uName);
    // With a single level the filter must not use mipmaps.
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          m_uNumberOfMipmaps == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_NEAREST));
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    CC_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));

    const ccPVRTexturePixelFormatInfo& info = *m_pPixelFormatInfo;
    const bool pvrtcSupported = CCConfiguration::sharedConfiguration()->supportsPVRTC();
    unsigned int width = m_uWidth, height = m_uHeight;
    for (unsigned int level = 0; level < m_uNumberOfMipmaps; ++level) {
        CC_FAIL_IF(info.compressed && !pvrtcSupported, false, "PVRTC textures are not supported on this GL");
        const ccPVRMipmap& mipmap = m_asMipmaps[level];
        if (info.compressed) {
            CC_GL(glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), info.internalFormat,
                                         static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                                         static_cast<GLsizei>(mipmap.len), mipmap.address));
        } else {
            CC_GL(glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(info.internalFormat),
                               static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, info.format, info.type,
                               mipmap.address));
        }
        // Each level is checked as it is uploaded, so a level GL refuses fails the load and names
        // its level, size and byte count.
        const GLenum error = ccGLTakeError();
        CC_FAIL_IF(error != GL_NO_ERROR, false, "GL refused PVR level %u (%ux%u, %u bytes): error 0x%04X", level, width,
                   height, mipmap.len, static_cast<unsigned>(error));
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
    }
    return true;
}

bool CCTexturePVR::initWithContentsOfFile(const char* path) {
    // A lowered copy of the name is used only to pick the wrapper; the file itself is opened
    // through its full path.
    std::string lowerCase = path ? path : "";
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string fullPath = CCFileUtils::sharedFileUtils()->fullPathForFilename(path ? path : "");

    unsigned char* buffer = nullptr;
    long length = -1;
    // freeBuffer must match the allocator that produced the buffer.
    bool freeWithFree = true;  // the inflaters allocate with malloc, the file reader with new[]
    // A wrapped file may inflate to no more than the largest picture allowed needs: four bytes a
    // pixel, a third more for its smaller levels, and room for the header and metadata.
    const uint64_t largest = host::imageLimits().maxPixels * 4 / 3 * 4 + (1u << 20);
    // The inflate limit is clamped to INT_MAX.
    const auto maxInflated = static_cast<unsigned int>(std::min<uint64_t>(largest, INT_MAX));
    // The test looks for ".ccz" or ".gz" anywhere in the name, not only at its end; any other name
    // is read as a plain PVR file.
    if (lowerCase.find(".ccz") != std::string::npos) {
        length = ZipUtils::inflateCCZFile(fullPath.c_str(), &buffer, maxInflated);
    } else if (lowerCase.find(".gz") != std::string::npos) {
        length = ZipUtils::inflateGZipFile(fullPath.c_str(), &buffer, maxInflated);
    } else {
        unsigned long size = 0;
        buffer = CCFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
        length = buffer ? static_cast<long>(size) : -1;
        freeWithFree = false;
    }
    const auto freeBuffer = [&] {
        if (freeWithFree) {
            std::free(buffer);
        } else {
            delete[] buffer;
        }
    };
    // freeBuffer is called here too, so a buffer returned with a negative length is still freed.
    if (length < 0 || !buffer) {
        freeBuffer();
        CCLog("CCTexturePVR: cannot read '%s'", path ? path : "");
        // The object releases itself on failure, as the header warns, so nothing may touch it
        // after false is returned.
        release();
        return false;
    }

    reset();
    // The buffer length is clamped to what the unpackers' unsigned int can hold.
    const auto bytes = static_cast<unsigned int>(std::min<long>(length, UINT32_MAX));
    bool unpacked = unpackPVRv2(buffer, bytes);
    // Version 2 is tried first. A failed attempt may already have set fields, so reset runs before
    // version 3 parses the same bytes.
    if (!unpacked) {
        reset();
        unpacked = unpackPVRv3(buffer, bytes);
    }
    const bool loaded = unpacked && createGLTexture();
    // The mipmap records point into this buffer and are invalid once it is freed. Levels stay
    // valid only until the GL upload above.
    freeBuffer();
    if (!loaded) {
        CCLog("CCTexturePVR: cannot load '%s' as a PVR texture", path ? path : "");
        release();
        return false;
    }
    return true;
}

}  // namespace engine
