#include "host/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

struct TextFile {
    std::FILE* stream = nullptr;
    bool at_end = false;
};

namespace {

constexpr int END_OF_FILE_BYTE = 0x1A;

int raw_get(TextFile* file) {
    if (file->at_end) return -1;
    int c = std::getc(file->stream);
    if (c == EOF || c == END_OF_FILE_BYTE) {
        file->at_end = true;
        return -1;
    }
    return c;
}

// After a line end: when the file ends right there, the line was its last.
void note_end_ahead(TextFile* file) {
    if (file->at_end) return;
    int c = std::getc(file->stream);
    if (c == EOF || c == END_OF_FILE_BYTE) {
        file->at_end = true;
        return;
    }
    std::ungetc(c, file->stream);
}

void set_error(TextFileError* error, TextFileError value) {
    if (error != nullptr) *error = value;
}

}  // namespace

TextFile* text_file_open(const char* path, TextFileError* error) {
    return text_file_open_in(host_process_directory(), path, error);
}

TextFile* text_file_open_in(const HostDirectory& base, const char* path, TextFileError* error) {
    set_error(error, TextFileError::missing);
    // Opened without waiting, so that a FIFO without a writer cannot block the open.
    int descriptor = openat(base.descriptor, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return nullptr;
    struct stat st {};
    if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            set_error(error, TextFileError::directory);
        } else {
            set_error(error, TextFileError::not_regular);
        }
        close(descriptor);
        return nullptr;
    }
    // The descriptor stays without waiting: a regular file reads as ever,
    // and one of the kernel's that would wait for its text (/proc/kmsg) is
    // refused here or ends where its text ends.
    std::FILE* stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        close(descriptor);
        return nullptr;
    }
    int first = std::getc(stream);
    if (first == EOF && std::ferror(stream) && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        set_error(error, TextFileError::would_block);
        std::fclose(stream);
        return nullptr;
    }
    if (first != EOF) std::ungetc(first, stream);
    set_error(error, TextFileError::none);
    return new TextFile{stream, false};
}

void text_file_close(TextFile* file) {
    if (file == nullptr) return;
    std::fclose(file->stream);
    delete file;
}

int text_file_get(TextFile* file) {
    int c = raw_get(file);
    if (c != '\r') return c;
    // Only a CR directly before an LF belongs to the line end; a lone CR is data.
    int next = std::getc(file->stream);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file->stream);
    return '\r';
}

bool text_file_read_line(TextFile* file, char* buffer, size_t size) {
    if (size == 0) return false;
    size_t count = 0;
    while (count + 1 < size) {
        int c = text_file_get(file);
        if (c < 0) break;
        buffer[count++] = char(c);
        if (c == '\n') {
            note_end_ahead(file);
            break;
        }
    }
    buffer[count] = '\0';
    return count > 0;
}

size_t text_file_skip_line(TextFile* file) {
    size_t dropped = 0;
    for (int c = text_file_get(file); c >= 0; c = text_file_get(file)) {
        if (c == '\n') {
            note_end_ahead(file);
            break;
        }
        ++dropped;
    }
    return dropped;
}

bool text_file_at_end(const TextFile* file) { return file->at_end; }
