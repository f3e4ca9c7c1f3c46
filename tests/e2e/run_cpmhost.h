// Runs the real cpmhost binary in a scratch directory with a given keyboard
// input (a file as standard input: every byte a key) and collects standard
// output, the error stream, the exit status and the child's resource use.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace cpmhost_test {

struct RunResult {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    bool timed_out = false;
    std::string out;
    std::string err;
    rusage usage{};  // of the child alone
};

struct RunOptions {
    std::vector<std::string> arguments;  // after the program name
    std::string input;                   // the keys
    int timeout_seconds = 60;
    bool full_speed = false;      // CPMHOST_FULL_SPEED for the child
    bool ignore_sigpipe = false;  // the child starts with SIGPIPE ignored, as a parent may leave it
    rlim_t file_size_limit = RLIM_INFINITY;                        // ulimit -f for the child, in bytes
    std::vector<std::pair<std::string, std::string>> environment;  // more variables for the child
    bool one_stream = false;  // the error stream goes where standard output goes (2>&1)
};

// A scratch directory that serves as all four drives, removed afterwards.
class ScratchDisk {
public:
    ScratchDisk() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cpmhost-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        char* made = mkdtemp(buffer.data());
        if (made != nullptr) path_ = made;
    }
    ~ScratchDisk() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        std::ofstream stream(file(name), std::ios::binary);
        stream << bytes;
    }
    std::string read(const std::string& name) const { return read_path(file(name)); }
    static std::string read_path(const std::string& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    // Copies NAME.COM from the assembled test programs (or another folder).
    void add_program(const std::string& name, const std::string& folder = TEST_PROGRAMS_DIR) const {
        std::filesystem::copy_file(folder + "/" + name + ".COM", file(name + ".COM"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The names in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    std::string path_;
};

inline void drain(int fd, std::string* into, bool* open) {
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into->append(buffer, size_t(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        *open = false;
    }
}

// In a child process: becomes cpmhost, as start_cpmhost describes.
[[noreturn]] inline void exec_cpmhost(const std::string& directory, const RunOptions& options, int in,
                                      int out, int err) {
    if (options.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);  // inherited through exec
    // A file size limit comes with the signal's default action, as a shell's ulimit leaves it.
    signal(SIGXFSZ, SIG_DFL);
    if (options.file_size_limit != RLIM_INFINITY) {
        rlimit limit{options.file_size_limit, options.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(directory.c_str()) != 0) _exit(127);
    const int streams[] = {in, out, err};
    for (int stream = 0; stream < 3; ++stream) {
        if (streams[stream] < 0) continue;
        // dup2 onto itself would keep close-on-exec: clear it then.
        int done = streams[stream] == stream ? fcntl(stream, F_SETFD, 0) : dup2(streams[stream], stream);
        if (done < 0) _exit(127);
    }
    if (options.full_speed) {
        setenv("CPMHOST_FULL_SPEED", "1", 1);
    } else {
        unsetenv("CPMHOST_FULL_SPEED");
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(CPMHOST_BINARY));
    for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(CPMHOST_BINARY, argv.data());
    _exit(127);
}

// Starts cpmhost in `directory` with the options' arguments, speed, SIGPIPE
// setting, file size limit and environment (not its input), and `in`, `out` and `err` as its standard
// input, output and error stream (-1: this process's own). Descriptors the
// child must not keep, such as the other ends of its pipes, are to be made
// close-on-exec (pipe2 with O_CLOEXEC). Returns the child's id, or -1.
inline pid_t start_cpmhost(const std::string& directory, const RunOptions& options, int in, int out,
                           int err) {
    pid_t child = fork();
    if (child != 0) return child;
    exec_cpmhost(directory, options, in, out, err);
}

// Runs cpmhost with the scratch directory as its current directory.
inline RunResult run_cpmhost(const std::string& directory, const RunOptions& options) {
    RunResult result;
    // Beside the directory, not in it: the directory may be a full disk.
    std::string input_path = (std::filesystem::temp_directory_path() / "cpmhost-keys-XXXXXX").string();
    int made = mkstemp(input_path.data());
    if (made < 0) return result;
    close(made);
    {
        std::ofstream keys(input_path, std::ios::binary);
        keys << options.input;
    }
    int keys = open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
    unlink(input_path.c_str());
    int out_pipe[2];
    int err_pipe[2];
    if (keys < 0) return result;
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(keys);
        return result;
    }

    pid_t child =
        start_cpmhost(directory, options, keys, out_pipe[1], options.one_stream ? out_pipe[1] : err_pipe[1]);
    close(keys);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (child < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return result;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    bool out_open = true;
    bool err_open = true;
    while (out_open || err_open) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        if (!out_open) fds[0].fd = -1;
        if (!err_open) fds[1].fd = -1;
        int ready = poll(fds, 2, int(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            drain(out_pipe[0], &result.out, &out_open);
        if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            drain(err_pipe[0], &result.err, &err_open);
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    while (wait4(child, &status, 0, &result.usage) < 0 && errno == EINTR) {}
    if (!result.timed_out && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// The command script of run_script; in a folder of its own, so that the
// drive's directory listing does not show it.
constexpr const char* SCRIPT_PATH = "scripts/run.cpm";

// Runs a script given as text with the keys.
inline RunResult run_script(const ScratchDisk& disk, const std::string& script,
                            const std::string& keys = "") {
    disk.write(SCRIPT_PATH, script);
    RunOptions options;
    options.arguments = {"-a", SCRIPT_PATH};
    options.input = keys;
    return run_cpmhost(disk.path(), options);
}

// Runs keys typed at the keyboard, with no command script, in `directory`.
inline RunResult run_keys_in(const std::string& directory, const std::string& keys) {
    RunOptions options;
    options.arguments = {"-a", "no-such-script.cpm"};
    options.input = keys;
    return run_cpmhost(directory, options);
}

// The same in the disk's directory.
inline RunResult run_keys(const ScratchDisk& disk, const std::string& keys) {
    return run_keys_in(disk.path(), keys);
}

// The options of a run at full speed with no command script ("-a none"):
// the keys, and any more arguments after those two.
inline RunOptions piped_options(const std::string& keys, const std::vector<std::string>& arguments = {}) {
    RunOptions options;
    options.arguments = {"-a", "none"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.full_speed = true;
    options.input = keys;
    return options;
}

// Runs such a run in the disk's directory.
inline RunResult run_piped(const ScratchDisk& disk, const std::string& keys,
                           const std::vector<std::string>& arguments = {}) {
    return run_cpmhost(disk.path(), piped_options(keys, arguments));
}

}  // namespace cpmhost_test

namespace cpmhost_test {

// Standard output after the CP/M sign-on (its version line and the two after it).
// $$$.SUB as the batch tool leaves it: a record per line, length byte first,
// the first line in the last record.
inline std::string batch_file(const std::vector<std::string>& lines) {
    std::string bytes;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::string record(128, '\0');
        record[0] = char(line->size());
        record.replace(1, line->size(), *line);
        bytes += record;
    }
    return bytes;
}

inline std::string after_sign_on(const std::string& out) {
    size_t at = out.find("64k CP/M vers 2.2\n");
    if (at == std::string::npos) return "<no sign-on>" + out;
    for (int line = 0; line < 3 && at != std::string::npos; ++line) at = out.find('\n', at) + 1;
    return out.substr(at);
}

// The error stream after the two-line start banner.
inline std::string after_banner(const std::string& err) {
    size_t at = 0;
    for (int line = 0; line < 2; ++line) {
        at = err.find('\n', at);
        if (at == std::string::npos) return "<no banner>" + err;
        ++at;
    }
    return err.substr(at);
}

inline int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace cpmhost_test
