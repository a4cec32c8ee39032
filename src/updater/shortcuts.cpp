/*
 * Points Windows shortcuts at one executable by building a PowerShell script, encoding it and
 * running it as a child process. shortcut() is the blocking path: shortcut_script(),
 * encode_command() and powershell() make the command line, and mark_shortcuts() runs last, after
 * exit status 0. ensure_shortcuts() is the start-up path: it tests for the marker file and hands
 * the same work to a detached thread. A failed run leaves no marker, so a later start tries again.
 */
#include "updater/shortcuts.h"

#include <algorithm>
#include <thread>

#include "core/base64.h"
#include "core/files.h"
#include "core/utf8.h"
#include "data_folder/root.h"
#include "platform/executable.h"
#include "updater/manifest.h"

namespace updater {
namespace {

// Changes the bytes A to Z alone, so the result does not depend on the locale and the bytes of
// multi-byte UTF-8 characters stay as they are.
std::string lower_ascii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return s;
}

}  // namespace

std::string literal(std::string_view text) {
    std::u32string out = U"'";
    for (char32_t c : core::decode_utf8(text)) {
        out += c;
        // Adds the quote a second time, which PowerShell reads as one quote inside the literal:
        // it's becomes 'it''s'. A "$" needs no such care, since single-quoted text is not
        // expanded.
        if (c == U'\'' || c == U'\u2018' || c == U'\u2019' || c == U'\u201A' || c == U'\u201B') out += c;
    }
    out += U'\'';
    return core::encode_utf8(out);
}

std::string shortcut_script(const std::filesystem::path& exe) {
    // A relative path would otherwise end up in the shortcuts and depend on the directory they are
    // opened from.
    const std::filesystem::path full = std::filesystem::absolute(exe);
    std::string s;
    s += "$ErrorActionPreference='SilentlyContinue';$exe=";
    s += literal(core::path_utf8(full));
    s += ";$dir=";
    s += literal(core::path_utf8(full.parent_path()));
    s += ";$name=";
    s += literal(PRODUCT_EXE);
    s += ";";
    s += "$w=New-Object -ComObject WScript.Shell;";
    // Fix rewrites one shortcut in place; ",0" picks the first icon inside the executable.
    s += "function Fix($s){$s.TargetPath=$exe;$s.WorkingDirectory=$dir;$s.IconLocation=$exe+',0';$s.Save()};";
    // Each entry pairs a folder with its recurse flag: the Start menu folders are searched with
    // their subfolders, the desktops and the taskbar folder are not.
    s += "$places=@(@([Environment]::GetFolderPath('Desktop'),$false),@([Environment]::GetFolderPath('CommonDesktopDirectory'),$false),";
    s += "@([Environment]::GetFolderPath('Programs'),$true),@([Environment]::GetFolderPath('CommonPrograms'),$true),";
    s += "@((Join-Path $env:APPDATA 'Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar'),$false));";
    // GetFolderPath gives an empty string for a folder the system lacks, so the entry is tested
    // before Test-Path sees it.
    s += "foreach($p in $places){if($p[0] -and (Test-Path -LiteralPath $p[0])){";
    // The try sits inside the loop, so one shortcut that cannot be read or saved does not stop the
    // rest.
    s += "$r=$p[1];foreach($f in Get-ChildItem -LiteralPath $p[0] -Filter *.lnk -File -Recurse:$r){try{$s=$w.CreateShortcut($f.FullName);";
    // Compares file names alone, ignoring case, so a shortcut into another version's folder
    // matches while those of other programs are left as they are.
    s += "if([IO.Path]::GetFileName($s.TargetPath) -ieq $name){Fix $s}}catch{}}}};";
    // From here errors count: with 'Stop' a failed save ends the script with a non-zero exit
    // status, which shortcut() turns into an exception. CreateShortcut opens the file if it exists
    // and otherwise starts a new one, so a missing desktop shortcut is created. SHORTCUT_NAME goes
    // in without literal() and must therefore hold no quote.
    s += "$ErrorActionPreference='Stop';Fix ($w.CreateShortcut([IO.Path]::Combine([Environment]::GetFolderPath('Desktop'),'";
    s += SHORTCUT_NAME;
    s += "')))";
    return s;
}

std::string encode_command(std::string_view script) {
    std::string utf16;
    for (char32_t c : core::decode_utf8(script)) {
        // Low byte first: "A" becomes the bytes 41 00.
        auto unit = [&](char16_t u) {
            utf16 += static_cast<char>(u & 0xFF);
            utf16 += static_cast<char>(u >> 8);
        };
        // Characters above U+FFFF need a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give
        // 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(static_cast<char16_t>(0xD800 + (c >> 10)));
            unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(c));
        }
    }
    return core::base64_encode(utf16);
}

// Gives a full path, so the program is not looked up through PATH.
std::filesystem::path powershell(const Env& env) {
    const std::optional<std::string> root = env("SystemRoot");
    if (!root) throw MissingVariable("SystemRoot");
    return core::utf8_path(*root) / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
}

std::optional<std::filesystem::path> shortcut_marker(const std::filesystem::path& exe) {
    // For ".../versions/1.2.0/app/x.exe" this is ".../versions/1.2.0"; the two folder names above
    // it are compared below.
    const std::filesystem::path version_folder = exe.parent_path().parent_path();
    const std::filesystem::path versions = version_folder.parent_path();
    if (lower_ascii(core::path_utf8(exe.filename())) != lower_ascii(PRODUCT_EXE)) return std::nullopt;
    if (lower_ascii(core::path_utf8(versions.filename())) != "versions") return std::nullopt;
    if (lower_ascii(core::path_utf8(versions.parent_path().filename())) != lower_ascii(data_folder::PROGRAM_FOLDER)) {
        return std::nullopt;
    }
    // Too shallow a path would make the folders above repeat the root.
    if (version_folder.filename().empty() || exe.parent_path().filename().empty()) return std::nullopt;
    return version_folder / SHORTCUT_MARKER;
}

void mark_shortcuts(const std::filesystem::path& exe, std::string_view version) {
    const std::optional<std::filesystem::path> marker = shortcut_marker(exe);
    if (!marker) return;
    try {
        // ensure_shortcuts() tests only whether this file exists; the version text inside plays no
        // part in its decision.
        core::write_file_atomic(*marker, std::string(version));
    } catch (const std::exception&) {
        // Repointed again at the next start of that version.
    }
}

void shortcut(platform::Platform& os, const Env& env, const std::filesystem::path& exe, std::string_view version) {
    const std::string encoded = encode_command(shortcut_script(exe));
    const std::filesystem::path program = powershell(env);
    const platform::ProcessResult r =
        os.run_process({core::path_utf8(program), "-NoProfile", "-NonInteractive", "-EncodedCommand", encoded},
                       SHORTCUT_TIMEOUT_SECONDS);
    // Tested before the exit code, so a time-out is reported as one. The message spells out the 30
    // seconds and has to change together with SHORTCUT_TIMEOUT_SECONDS.
    if (r.timed_out) throw std::runtime_error("PowerShell did not finish the shortcuts within 30 seconds");
    if (r.exit_code != 0) {
        throw std::runtime_error("PowerShell could not write the shortcuts (exit status " +
                                 std::to_string(r.exit_code) + ")");
    }
    mark_shortcuts(exe, version);
}

bool ensure_shortcuts(platform::Platform& os, const Env& env, std::string_view version,
                      const std::filesystem::path& exe) {
    try {
        const std::filesystem::path target = exe.empty() ? platform::executable_path() : exe;
        const std::optional<std::filesystem::path> marker = shortcut_marker(target);
        if (!marker || std::filesystem::exists(*marker) || !std::filesystem::is_regular_file(target)) return false;
        // The thread outlives this call, so it owns copies of env, the path and the version text;
        // a captured string_view could point at freed memory. Its inner catch is needed because an
        // exception leaving a thread ends the process.
        std::thread([&os, env, target, v = std::string(version)] {
            try {
                shortcut(os, env, target, v);
            } catch (...) {
                // Tried again at the next start of this version.
            }
        }).detach();
        return true;
    } catch (...) {
        // Reached when a file-system query throws or the thread cannot be created.
        return false;
    }
}

}  // namespace updater
