#pragma once
// The fourteen field texts from a fuzzer's input: its lines, in reading order.
#include "Start.h"

#include <cstddef>
#include <cstdint>

inline TEntryTexts TextsFromLines(const uint8_t *data, std::size_t size)
{
    TEntryTexts texts;
    std::size_t field = 0;
    for (std::size_t i = 0; i < size && field < kEntryCount; ++i) {
        if (data[i] == '\n')
            ++field;
        else
            texts[field] += static_cast<char>(data[i]);
    }
    return texts;
}
