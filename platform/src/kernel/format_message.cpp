// FormatMessageA over the system message table (English texts only).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <windows.h>

namespace {

// One row of the table: an error code and its message text, which may hold %n inserts.
struct SystemMessage {
  DWORD code;
  const char* text;
};

// Texts end with CR LF, as the system's message texts do.
constexpr SystemMessage kSystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_DATA, "The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.\r\n"},
    {ERROR_WRITE_PROTECT, "The media is write protected.\r\n"},
    {ERROR_NOT_READY, "The device is not ready.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, "The system cannot read from the specified device.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_BROKEN_PIPE, "The pipe has been ended.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {ERROR_DISCARDED, "The segment is already discarded and cannot be locked.\r\n"},
    {ERROR_NOT_LOCKED, "The segment is already unlocked.\r\n"},
    {ERROR_BAD_PATHNAME, "The specified path is invalid.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_DIRECTORY, "The directory name is invalid.\r\n"},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address.\r\n"},
    {ERROR_ARITHMETIC_OVERFLOW, "Arithmetic result exceeded 32 bits.\r\n"},
    {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed.\r\n"},
    // The code window creation sets when no display can be opened.
    {ERROR_DEVICE_NOT_CONNECTED,
     "The device is not connected. No display could be opened: check that an X server is running and that "
     "DISPLAY names it.\r\n"},
    {ERROR_CANCELLED, "The operation was canceled by the user.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
    {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle.\r\n"},
    {ERROR_INVALID_CURSOR_HANDLE, "Invalid cursor handle.\r\n"},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist.\r\n"},
    {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows.\r\n"},
    {ERROR_NOT_CHILD_WINDOW, "The window is not a child window.\r\n"},
    {ERROR_NO_SYSTEM_RESOURCES, "Insufficient system resources exist to complete the requested service.\r\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is invalid.\r\n"},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "The specified resource language ID cannot be found in the image file.\r\n"},
    {ERROR_INVALID_PIXEL_FORMAT, "The pixel format is invalid.\r\n"},
};

// Linear search in which the first match wins. An unknown code gives null, which FormatMessageA
// reports as ERROR_MR_MID_NOT_FOUND.
const char* find_system_message(DWORD code) {
  for (const auto& message : kSystemMessages) {
    if (message.code == code) return message.text;
  }
  return nullptr;
}

// The table holds English texts: neutral and default language ids and any
// English id find them; any other language has none.
bool language_available(DWORD language) {
  // PRIMARYLANGID keeps the primary language bits, so English with any sublanguage (UK, US and so
  // on) passes, and 0 (neutral) passes too.
  const WORD primary = PRIMARYLANGID(language);
  return language == 0 || language == LANG_USER_DEFAULT || language == LANG_SYSTEM_DEFAULT ||
         primary == LANG_ENGLISH;
}

// Expands the escapes of a message text: %1 to %99 take the n-th argument as a
// string, %0 ends the text without a line end, %% %n %r %t %. %! and %space
// give their characters. False when an insert has no argument to take.
bool expand_inserts(std::string_view text, DWORD flags, va_list* arguments, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' at the very end of the text has nothing to escape and is copied as it is.
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // Consumes the character after '%', so the loop resumes past the escape.
    const char c = text[++i];
    if (c >= '1' && c <= '9') {
      int index = c - '0';
      // Takes at most two digits: "%12" is argument 12, while "%123" is argument 12 followed by a
      // literal '3'.
      if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') index = index * 10 + (text[++i] - '0');
      // An insert with no arguments fails the whole call, which FormatMessageA reports as
      // ERROR_INVALID_PARAMETER.
      if (!arguments) return false;
      const char* value;
      if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
        // With an argument array, the Arguments pointer is read as an array of pointer-sized
        // values and %n picks element n-1, so %1 is element 0 and inserts may come in any order.
        value = reinterpret_cast<const char*>(reinterpret_cast<const DWORD_PTR*>(arguments)[index - 1]);
      } else {
        // va_list arguments are taken in order; inserts must appear in order.
        value = va_arg(*arguments, const char*);
      }
      // A null string argument is shown as "(null)".
      out += value ? value : "(null)";
      continue;
    }
    // %0 stops at once, dropping the rest of the text, including the closing CR LF. Any character
    // not handled here is copied literally, so "%%" gives '%' and "%." gives '.'.
    switch (c) {
      case '0':
        return true;
      case 'n':
        out += "\r\n";
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        out += c;
    }
  }
  return true;
}

}  // namespace

extern "C" DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                                       DWORD nSize, va_list* Arguments) {
  // Messages come from the system table only, without line-width control.
  const DWORD supported = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM |
                          FORMAT_MESSAGE_ARGUMENT_ARRAY;
  // Flags outside the supported set (such as a source string or line width) are refused, a system
  // lookup is required, and lpBuffer is needed in both modes.
  if ((dwFlags & ~supported) != 0 || !(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The language is checked before the message, so an unsupported language is reported even for an
  // unknown message id.
  if (!language_available(dwLanguageId)) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  const char* text = find_system_message(dwMessageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string message;
  if (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) {
    // With inserts ignored, the text is copied unchanged, keeping "%1" and the other escapes as
    // written.
    message = text;
  } else if (!expand_inserts(text, dwFlags, Arguments, message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  // Counts the terminator: "Access is denied.\r\n" has 19 characters, so 20 bytes are needed.
  const size_t needed = message.size() + 1;
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // nSize is then the least number of characters to allocate.
    const size_t size = needed > nSize ? needed : nSize;
    // LMEM_FIXED makes the returned handle the block's address, so it is stored straight into the
    // caller's pointer and freed later with LocalFree.
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, size));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(block, message.c_str(), needed);
    *reinterpret_cast<char**>(lpBuffer) = block;
  } else {
    // nSize must hold the terminator too, so 19 is too small for the 19-character text above.
    if (needed > nSize) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(lpBuffer, message.c_str(), needed);
  }
  // The count excludes the terminator, so 19 for the example above; 0 always means failure.
  return static_cast<DWORD>(message.size());
}
