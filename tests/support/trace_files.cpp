/*
 * Gives a test its own trace DLL, runs hostsim.exe as a child process and reads back what the run
 * left on disk. The copy's path from privateTraceDll leads tracesBeside to the traces, and
 * readTrace turns one of them into events. privateTraceDll empties its folder, so it has to come
 * before the run whose traces are wanted. Failures of set-up and unreadable traces are thrown as
 * runtime_error, while a hung child becomes a test failure and status 1.
 */
#include "trace_files.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "client/run_scenario.h"
#include "run_outputs.h"
#include "sim/replay/trace_reader.h"

namespace testing_support {

namespace fs = std::filesystem;

// A hostsim run in these tests takes seconds, a loaded machine's longer: one still running after
// ten minutes has hung (a guard against a hang, not a bound on its time).
constexpr DWORD hostsimTimeLimitMs = 600000;

std::string privateTraceDll(const std::string& what) {
    const std::string name = testFolder(what + "-plugin");
    fs::remove_all(name);
    fs::create_directories(name);
    // Absolute, so that the path still names the copy if it is used from another current
    // directory.
    const std::string target = (fs::absolute(name) / "ExportWZDorvTrace.dll").string();
    const std::string source = simclient::programDirectory() + "ExportWZDorvTrace.dll";
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) throw std::runtime_error("cannot copy " + source);
    return target;
}

std::vector<std::string> tracesBeside(const std::string& dllPath) {
    std::vector<std::string> found;
    // Looks only at the DLL's own folder, not below it, and the extension must match in case.
    for (const auto& e : fs::directory_iterator(fs::path(dllPath).parent_path()))
        if (e.path().extension() == ".jsonl") found.push_back(e.path().string());
    return found;
}

Trace readTrace(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) throw std::runtime_error("cannot read " + path);
    Trace trace;
    // A run that died leaves the rest of the file's mapped part as zero bytes.
    const std::size_t used = bytes->find_last_not_of('\0');
    // Cuts the zero tail: "{}\n" followed by two zero bytes has its last other byte at 2 and is
    // cut to 3 bytes. A file of zeros alone, or an empty one, becomes empty and gives no events.
    bytes->resize(used == std::string::npos ? 0 : used + 1);
    replay::BasicTraceReader<Json> reader;
    std::size_t at = 0;
    while (at < bytes->size()) {
        const std::size_t end = bytes->find('\n', at);
        if (end == std::string::npos) {
            // Only the last line can lack its end, so torn is 0 or 1.
            ++trace.torn;
            break;
        }
        Json event;
        const std::string fault = reader.read(bytes->substr(at, end - at), event);
        if (!fault.empty()) throw std::runtime_error(path + ": " + fault);
        trace.events.push_back(std::move(event));
        at = end + 1;
    }
    return trace;
}

std::map<std::string, std::string> dataFiles(const Run& run) {
    std::map<std::string, std::string> files;
    const fs::path root = fs::path(run.outDir) / "data";
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        // UTF-8 with "/" on every system. A u8string does not convert to std::string by itself,
        // hence the copy by iterators below.
        const std::u8string name = fs::relative(e.path(), root).generic_u8string();
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[std::string(name.begin(), name.end())] = bytes.str();
    }
    return files;
}

int runHostsim(const std::string& arguments, std::string& errors) {
    static int serial = 0;
    // The process id keeps test programs running in parallel apart, the serial the calls within
    // one program.
    const std::string errorFile = "hostsim-errors-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) + ".txt";
    // TRUE makes the handles inheritable; without it the child could not use them as its standard
    // handles.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileA(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make " + errorFile);
    // The run reads no keys: a run that asks for one finds the input ended at once.
    HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        CloseHandle(err);
        throw std::runtime_error("cannot open NUL");
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    // Standard output goes to the same file, so errors holds both streams.
    startup.hStdOutput = err;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // The program's path is quoted because it may hold spaces; the arguments are passed on as the
    // caller quoted them.
    std::string command = "\"" + simclient::programDirectory() + "hostsim.exe\" " + arguments;
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The child has its own inherited copies. This one is closed here because the file could not
    // be deleted below while it stayed open.
    CloseHandle(err);
    CloseHandle(in);
    if (!started) throw std::runtime_error("cannot start " + command);
    DWORD status = 1;
    if (WaitForSingleObject(process.hProcess, hostsimTimeLimitMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &status);
    } else {
        // A run that hangs is ended, so that it holds up no other test.
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone; the wait lets it release the error
        // file before that is read and deleted.
        WaitForSingleObject(process.hProcess, 10000);
        ADD_FAILURE() << "hostsim.exe " << arguments << " still ran after " << hostsimTimeLimitMs / 1000 << " s; ended";
        status = 1;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    errors = readFile(errorFile).value_or("");
    DeleteFileA(errorFile.c_str());
    // A crash code turns negative here: 0xC0000005 comes back as -1073741819.
    return static_cast<int>(status);
}

void writeTrace(const std::string& path, const std::vector<Json>& events) {
    // Binary, so that each line ends in "\n" alone. The last event gets one too, so readTrace does
    // not count it as torn.
    std::ofstream out(path, std::ios::binary);
    for (const Json& e : events) out << e.dump() << "\n";
}

}  // namespace testing_support
