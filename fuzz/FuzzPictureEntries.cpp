// Any bytes as a picture file whose entries are asked for: a reason, or
// fourteen texts that a block written from them gives back exactly. Nothing
// is read outside the bytes, and no input makes the reader run long.
#include "PictureEntries.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::string error;
    const auto texts = EntriesOfPicture(bytes, error);
    if (!texts) {
        if (error.empty())
            std::abort(); // every refusal says why
        return 0;
    }
    const auto again = ParseEntryBlock(EntryBlock(*texts), error);
    if (!again || *again != *texts)
        std::abort();
    return 0;
}
