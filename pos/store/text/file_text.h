// A whole file read as bytes, telling a missing file apart from one that
// cannot be read (with the system's reason).
#pragma once

#include <string>

enum class FileTextRead { Ok, Missing, Failed };

// `permissions`, when given, gets the mode bits of the file that was read
// (not of whatever the name points at a moment later).
FileTextRead readFileText(const std::string& fileName, std::string& text, std::string& why,
                          unsigned* permissions = nullptr);
