#include "host/text_file.h"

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

}  // namespace

TextFile* text_file_open(const char* path) {
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) return nullptr;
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
        if (c == '\n') break;
    }
    buffer[count] = '\0';
    return count > 0;
}

bool text_file_at_end(const TextFile* file) { return file->at_end; }
