#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace tarvo::fuzz
{

// The parsers that read a file get each input as one: the bytes written to a file of this
// process's own temporary folder (the same path every time), whose path is returned.
QString writeInputFile(const std::uint8_t* data, std::size_t size, const QString& name = "input");

// The input's bytes as text, as a file's UTF-8 would be read.
QString inputText(const std::uint8_t* data, std::size_t size);

} // namespace tarvo::fuzz
