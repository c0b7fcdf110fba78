#!/bin/sh
# The shipped DLL exports exactly ordinals 30001, 30008, 30009 and 30010, with no names, and
# imports only functions of KERNEL32 and msvcrt that Windows XP SP3 has: nothing that came
# with Vista or later, and none of the thread suspension and context calls that the
# POSIX-threads layer brings.
set -eu
dll="$1"
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail() { echo "FAIL: $*"; echo "$dump" | sed -n '/Export Address/,/^$/p;/DLL Name/,/^$/p'; exit 1; }

ordinals=$(echo "$dump" | sed -n 's/.*+base\[ *\([0-9]*\)\] [0-9a-f]* Export RVA.*/\1/p' | tr '\n' ' ')
[ "$ordinals" = "30001 30008 30009 30010 " ] || fail "exported ordinals are '$ordinals'"
echo "$dump" | grep -q '\[Name Pointer/Ordinal\] Table.*00000000' || fail "the export table has a name table"
echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -q '\[ *[0-9]*\]' && fail "exports have names"

imports=$(echo "$dump" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
for dll_name in $imports; do
  case "$dll_name" in
    kernel32.dll|msvcrt.dll) ;;
    *) fail "imports $dll_name" ;;
  esac
done

# KERNEL32 functions that Windows XP SP3 (32-bit) does not have.
kernel32_after_xp="
  GetTickCount64 GetSystemTimePreciseAsFileTime QueryUnbiasedInterruptTime
  InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
  ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
  WakeConditionVariable WakeAllConditionVariable
  InitOnceInitialize InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete
  FlsAlloc FlsFree FlsGetValue FlsSetValue
  CreateEventExA CreateEventExW CreateSemaphoreExA CreateSemaphoreExW CreateMutexExA
  CreateMutexExW CreateWaitableTimerExW InitializeCriticalSectionEx
  GetFileInformationByHandleEx SetFileInformationByHandle GetFinalPathNameByHandleA
  GetFinalPathNameByHandleW CreateSymbolicLinkA CreateSymbolicLinkW CreateFile2 CopyFile2
  CancelIoEx CancelSynchronousIo GetQueuedCompletionStatusEx SetFileCompletionNotificationModes
  GetCurrentProcessorNumber GetCurrentProcessorNumberEx GetThreadId GetProcessIdOfThread
  QueryFullProcessImageNameA QueryFullProcessImageNameW QueryThreadCycleTime
  QueryProcessCycleTime GetActiveProcessorCount GetMaximumProcessorCount
  GetLogicalProcessorInformationEx GetErrorMode GetThreadErrorMode SetThreadErrorMode
  GetLocaleInfoEx LCMapStringEx CompareStringEx CompareStringOrdinal GetUserDefaultLocaleName
  GetSystemDefaultLocaleName LocaleNameToLCID LCIDToLocaleName EnumSystemLocalesEx
  IsValidLocaleName ResolveLocaleName GetDateFormatEx GetTimeFormatEx GetNumberFormatEx
  GetCurrencyFormatEx GetCalendarInfoEx FindNLSStringEx GetUserPreferredUILanguages
  GetThreadPreferredUILanguages SetThreadPreferredUILanguages
  GetDynamicTimeZoneInformation GetTimeZoneInformationForYear
  InitializeProcThreadAttributeList UpdateProcThreadAttribute DeleteProcThreadAttributeList
  AddDllDirectory RemoveDllDirectory SetDefaultDllDirectories
  Wow64DisableWow64FsRedirection Wow64RevertWow64FsRedirection
  RegisterApplicationRestart RegisterApplicationRecoveryCallback RaiseFailFastException
  GetCurrentThreadStackLimits SetThreadStackGuarantee GetProductInfo GetNamedPipeClientProcessId"
# Thread suspension and context calls: the mark of the POSIX-threads layer.
kernel32_thread_control="
  SuspendThread ResumeThread GetThreadContext SetThreadContext
  Wow64SuspendThread Wow64GetThreadContext Wow64SetThreadContext"
# msvcrt functions that came with the msvcrt.dll of Vista and later.
msvcrt_after_xp="
  _get_errno _set_errno _get_doserrno _set_doserrno _get_fmode _set_fmode
  _get_output_format _set_output_format _get_printf_count_output _set_printf_count_output
  _get_invalid_parameter_handler _set_invalid_parameter_handler _set_purecall_handler
  _get_purecall_handler _get_pgmptr _get_wpgmptr _get_environ _get_wenviron _get_heap_handle
  _set_abort_behavior _get_timezone _get_daylight _get_dstbias _get_tzname _get_terminate
  _get_unexpected _invalid_parameter _invalid_parameter_noinfo _invoke_watson _initterm_e
  _crt_debugger_hook _recalloc _create_locale _free_locale _get_current_locale
  _fseeki64 _ftelli64 _lock_file _unlock_file strnlen wcsnlen
  _time32 _ctime32 _wctime32 _gmtime32 _localtime32 _mktime32 _mkgmtime32 _difftime32
  _utime32 _futime32 _wutime32 _fstat32 _stat32 _wstat32 _findfirst32 _findnext32
  _wfindfirst32 _wfindnext32 _fstat64i32 _stat64i32 _wstat64i32 _findfirst64i32
  _findnext64i32"

# One "dll function" line per imported function.
functions=$(echo "$dump" | awk '
  /DLL Name:/ { dll = tolower($3); next }
  /^$/ { dll = "" }
  dll != "" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && NF == 3 { print dll, $3 }')
[ -n "$functions" ] || fail "no imported functions found in the dump"

listed() { for name in $2; do [ "$name" = "$1" ] && return 0; done; return 1; }
refused=""
while read -r dll_name fn; do
  case "$dll_name" in
    kernel32.dll)
      listed "$fn" "$kernel32_after_xp" && refused="$refused $fn(Vista+)"
      listed "$fn" "$kernel32_thread_control" && refused="$refused $fn(thread-control)"
      case "$fn" in *Threadpool*|K32*) refused="$refused $fn(Vista+)" ;; esac ;;
    msvcrt.dll)
      listed "$fn" "$msvcrt_after_xp" && refused="$refused $fn(Vista+)"
      # the secure and the locale-taking variants came with Vista's msvcrt
      case "$fn" in *_s|*_l) refused="$refused $fn(Vista+)" ;; esac ;;
  esac
done <<EOF
$functions
EOF
[ -z "$refused" ] || fail "imports functions Windows XP SP3 does not have:$refused"

count=$(echo "$functions" | wc -l)
echo "exports: $ordinals; imports: $imports($count functions, all present in Windows XP SP3)"
