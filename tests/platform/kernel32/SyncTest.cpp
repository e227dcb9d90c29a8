/*
 * Checks the mutexes, events and shared memory mappings of the simulated kernel, within one
 * thread, between threads and between processes. Objects are reached through handles and, when
 * named, through one namespace shared by the processes on a machine; an object lives as long as
 * something still holds it. Tests with a second process run a lambda in a ChildProcess, whose
 * return value comes back through Wait, so each failing step there has its own number. Steps that
 * must happen in a fixed order are tied together by one-character messages, by joins or by the
 * events under test.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <windows.h>

#include "ChildProcess.h"
#include "MachineFixture.h"
#include "winsim/Clock.h"
#include "winsim/Machine.h"

namespace {

using winsim::testing::ChildProcess;
using winsim::testing::MachineFixture;
using winsim::testing::TestMachine;

// At speed 50 a time-out of 300 ms takes about 6 ms of real time, and a limit of 5000 ms leaves
// about 100 ms for another thread or process to finish.
class SyncTest : public MachineFixture {
 protected:
  // Time-outs of a few hundred simulated milliseconds pass quickly.
  void SetUp() override { winsim::SetClockSpeed(50); }
};

TEST_F(SyncTest, NamedMutexIsCreatedOnceAndOpenedByName) {
  // Leaves a marker value behind, so the 0 expected after creation shows that CreateMutexA itself
  // clears the last error. Callers depend on that to tell a new object from an existing one.
  SetLastError(99);
  HANDLE first = CreateMutexA(nullptr, FALSE, "Global\\{7C2D9E41}-InstallGui");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  // Asks for ownership, but the object exists already. The call succeeds with a second handle to
  // the same mutex, and only the last error tells the difference.
  HANDLE second = CreateMutexA(nullptr, TRUE, "Global\\{7C2D9E41}-InstallGui");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\{7C2D9E41}-InstallGui");
  EXPECT_NE(opened, nullptr);
  // Opening an existing mutex does not take it, whatever the caller asked.
  std::thread other([&] { EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0); });
  // The thread uses opened by reference, so it must have finished before the handles are closed.
  other.join();

  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Missing"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Names are case-sensitive, and one namespace holds every kind of object.
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\{7c2d9e41}-installgui"), nullptr);
  // The name belongs to a mutex, so an event cannot be created under it. The error is invalid
  // handle, not already exists.
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "Global\\{7C2D9E41}-InstallGui"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Three handles refer to the one mutex, and each must be closed before its name disappears.
  for (HANDLE handle : {first, second, opened}) EXPECT_TRUE(CloseHandle(handle));
  // With its last handle the mutex is gone.
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Global\\{7C2D9E41}-InstallGui"), nullptr);
}

TEST(KernelNamespaceTest, GlobalAndLocalPrefixesFollowTheWindowsVersion) {
  struct Case {
    const char* windows;
    const char* created;
    const char* opened;
    // Whether the second name is expected to reach the object created under the first.
    bool same;
  };
  const Case cases[] = {
      // The console session of 2000 and XP is session 0: its namespace is the global one.
      {"XP", "Global\\Name", "Name", true},
      {"2000", "Local\\Name", "Global\\Name", true},
      // Vista puts the user in session 1.
      {"Vista", "Global\\Name", "Name", false},
      {"Vista", "Local\\Name", "Name", true},
      // Older systems know no prefixes: the name is used as it is.
      {"NT4", "Name", "Name", true},
      {"98", "Global Name", "Global Name", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.windows) + " " + c.created + " / " + c.opened);
    // The simulated Windows version is part of a machine's settings, so each case builds its own
    // machine.
    TestMachine machine(nlohmann::json{{"windows", c.windows}});
    HANDLE created = CreateMutexA(nullptr, FALSE, c.created);
    ASSERT_NE(created, nullptr);
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, c.opened);
    // On Vista "Global\Name" lies outside the user's session while the bare "Name" lies inside it,
    // so opening gives null. "Local\Name" and "Name" both mean the session and meet.
    EXPECT_EQ(opened != nullptr, c.same);
    if (opened) CloseHandle(opened);
    CloseHandle(created);
  }
  for (const char* windows : {"NT4", "XP"}) {
    TestMachine machine(nlohmann::json{{"windows", windows}});
    SCOPED_TRACE(windows);
    // A backslash beyond the namespace prefix names no object.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "Global\\a\\b"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  }
}

TEST_F(SyncTest, MutexOwnershipIsPerThreadRecursiveAndAbandonedWhenItsThreadEnds) {
  // Created with initial ownership, so this thread already holds the mutex once before the wait
  // below.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "Global\\Owned");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owned twice now
  std::thread([&] {
    // The owner is another thread, so the wait runs its full 300 simulated ms. On the owning
    // thread the same wait would succeed at once.
    EXPECT_EQ(WaitForSingleObject(mutex, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  }).join();
  // One release is needed for the creation and one for the wait. The third finds no ownership left
  // and fails.
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  // A thread that ends owning the mutex abandons it; the next owner hears so once.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  // An abandoned mutex still passes to the waiter, so this result means ownership as well and
  // needs the release that follows. The next wait reports a normal success because the state is
  // cleared.
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(SyncTest, SecondProcessSeesTheFirstOnesMutex) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\Single");
  ASSERT_NE(mutex, nullptr);
  ChildProcess child([] {
    HANDLE mine = CreateMutexA(nullptr, FALSE, "Global\\Single");
    // The second process gets a handle to the same mutex and learns from the last error that it is
    // not the first.
    if (!mine || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    if (WaitForSingleObject(mine, 500) != WAIT_OBJECT_0) return 2;
    // Sent only once the mutex is held, so the parent's timed wait is sure to meet an owned mutex.
    ChildProcess::Tell('o');
    // Keeps ownership until the parent has seen its wait time out; releasing sooner would let that
    // wait succeed.
    if (ChildProcess::Hear() != 'g') return 3;
    if (!ReleaseMutex(mine)) return 4;
    CloseHandle(mine);
    return 0;
  });
  ASSERT_EQ(child.HearChild(), 'o');
  EXPECT_EQ(WaitForSingleObject(mutex, 500), static_cast<DWORD>(WAIT_TIMEOUT));
  // Must come after the timed wait and before the unlimited one, which can end only when the child
  // releases the mutex.
  child.TellChild('g');
  EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(CloseHandle(mutex));
}

TEST_F(SyncTest, ProcessThatDiesOwningAMutexAbandonsIt) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\Single");
  ASSERT_NE(mutex, nullptr);
  ChildProcess child([] {
    // Opens without creating, so it depends on the parent having made the mutex before the child
    // started.
    HANDLE mine = OpenMutexA(SYNCHRONIZE, FALSE, "Global\\Single");
    if (!mine || WaitForSingleObject(mine, 0) != WAIT_OBJECT_0) return 1;
    // Objects of a process that ends without closing them go with it.
    if (!CreateEventA(nullptr, TRUE, FALSE, "Global\\LeftBehind")) return 2;
    return 0;  // ends owning the mutex
  });
  // The child must be gone before the checks below. The parent's own handle keeps the mutex in
  // existence meanwhile, so its abandoned state can still be seen.
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(CloseHandle(mutex));
  // The child held the only handle to this event, so its name must have vanished with the process.
  EXPECT_EQ(OpenEventA(SYNCHRONIZE, FALSE, "Global\\LeftBehind"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SyncTest, EventsResetAutomaticallyOrByHand) {
  // The second argument selects manual reset and the third the starting state: this event resets
  // itself and starts unsignalled, the next one does neither.
  HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, "ManualEvent");
  ASSERT_NE(automatic, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(automatic));
  // A successful wait uses up the signal of an automatic event, so the same wait right after it
  // times out.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // created signalled
  // The earlier wait did not reset the manual event; it stays signalled until ResetEvent.
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // Any: the lowest signalled one; all: only when every one is signalled.
  const HANDLE both[] = {automatic, manual};
  EXPECT_TRUE(SetEvent(manual));
  // The result carries the index of the object that ended the wait. Only manual, at index 1, is
  // signalled.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(automatic));
  // Both are signalled now and the lower index wins. This also resets automatic, which is why it
  // is set again before the wait for all.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(SetEvent(automatic));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  // The wait for all consumed the automatic event's signal, just as a single wait does.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // A thread waiting without a limit wakes when another sets the event.
  std::thread setter([&] {
    // Gives the main thread time to start waiting: 100 simulated ms are about 2 ms at speed 50. If
    // the event is set earlier, its signal simply stays until the wait.
    Sleep(100);
    SetEvent(automatic);
  });
  EXPECT_EQ(WaitForSingleObject(automatic, INFINITE), WAIT_OBJECT_0);
  setter.join();

  EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(0x7777)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A count of 0 leaves nothing to wait for and is refused, even though the array itself is valid.
  EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(automatic);
  CloseHandle(manual);
}

// One request record of the progress channel: type, text, value.
struct Request {
  int32_t type;
  char text[512];
  int32_t value;
};
// The sum is 4 + 512 + 4 with no padding, as 516 is a multiple of 4. Two processes read the same
// bytes, and the mappings below are created with this size.
static_assert(sizeof(Request) == 520, "the record of the progress channel");

TEST_F(SyncTest, ProgressChannelRequestsCrossProcesses) {
  // The server end: the mapping and the two events.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520,
                                      "ApplicationSpecificSharedMem");
  ASSERT_NE(mapping, nullptr);
  // An error of 0 shows that this process created the mapping and therefore is the server.
  EXPECT_EQ(GetLastError(), 0u);
  auto* record = static_cast<Request*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 520));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, 0);  // paging-file memory starts zeroed
  // Both events reset themselves, so each signal lets exactly one wait through and a request
  // cannot be handled twice. They must exist before the client starts, because it checks for that.
  HANDLE exec = CreateEventA(nullptr, FALSE, FALSE, "ApplicationSpecificExec");
  HANDLE done = CreateEventA(nullptr, FALSE, FALSE, "ApplicationSpecificDone");
  ASSERT_NE(exec, nullptr);
  ASSERT_NE(done, nullptr);

  // The client end, in another process on the machine.
  ChildProcess client([] {
    // A second server cannot have the channel: the mapping already exists.
    HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 520,
                                       "ApplicationSpecificSharedMem");
    if (!second || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    // Closes only the client's extra handle; the server's keeps the mapping alive for the open
    // that follows.
    CloseHandle(second);
    HANDLE map = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "ApplicationSpecificSharedMem");
    auto* shared =
        static_cast<Request*>(map ? MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 520) : nullptr);
    HANDLE requested = CreateEventA(nullptr, FALSE, FALSE, "ApplicationSpecificExec");
    if (GetLastError() != ERROR_ALREADY_EXISTS) return 2;
    HANDLE applied = CreateEventA(nullptr, FALSE, FALSE, "ApplicationSpecificDone");
    HANDLE freeLock = CreateMutexA(nullptr, FALSE, "ApplicationSpecificFree");
    if (!shared || !requested || !applied || !freeLock) return 3;
    for (int32_t i = 0; i < 3; ++i) {
      // Held from before the record is written until the server has answered, so that two clients
      // could not mix their requests in the single record.
      if (WaitForSingleObject(freeLock, INFINITE) != WAIT_OBJECT_0) return 4;
      shared->type = i;
      std::snprintf(shared->text, sizeof shared->text, "step %d", static_cast<int>(i));
      shared->value = 10 * i;
      // Signalled after all three fields are written, since the server reads the record as soon as
      // this event wakes it.
      SetEvent(requested);
      // The record must not be overwritten before the server has read it, so the next round waits
      // for this answer.
      if (WaitForSingleObject(applied, INFINITE) != WAIT_OBJECT_0) return 5;
      ReleaseMutex(freeLock);
    }
    UnmapViewOfFile(shared);
    return 0;
  });

  for (int32_t i = 0; i < 3; ++i) {
    // The limit of 60000 ms is about 1.2 s of real time. If the client gives up early, the test
    // fails here instead of waiting forever.
    ASSERT_EQ(WaitForSingleObject(exec, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(record->type, i);
    EXPECT_EQ(std::string(record->text), "step " + std::to_string(i));
    // In the last round, with i at 2, the record holds type 2, the text "step 2" and the value 20.
    EXPECT_EQ(record->value, 10 * i);
    // Sent after the record has been checked, because the client may write the next request as
    // soon as it wakes.
    EXPECT_TRUE(SetEvent(done));
  }
  EXPECT_EQ(client.Wait(), 0);
  EXPECT_TRUE(UnmapViewOfFile(record));
  for (HANDLE handle : {exec, done, mapping}) EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(SyncTest, MappedViewsShareMemoryAndKeepTheirMappingAlive) {
  HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100000, "Global\\Block");
  ASSERT_NE(mapping, nullptr);
  HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, "Global\\Block");
  ASSERT_NE(opened, nullptr);
  // A length of 0 maps everything from the offset to the end of the mapping.
  char* writer = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
  const char* reader = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
  // View offsets must be multiples of 65536. This view starts at the second such block and ends at
  // 65552, within the 100000 bytes.
  const char* tail = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 65536, 16));
  ASSERT_NE(writer, nullptr);
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(tail, nullptr);
  std::strcpy(writer, "hello");
  // Writes through the full view at the place where tail begins, so tail must show the text at its
  // own start.
  std::strcpy(writer + 65536, "tail");
  EXPECT_STREQ(reader, "hello");
  EXPECT_STREQ(tail, "tail");

  struct Refusal {
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  };
  // Offset 100 is not a multiple of 65536; 100001 bytes are one more than the mapping has; 131072
  // is aligned but lies past the end.
  for (const Refusal& refusal :
       {Refusal{100, 0, ERROR_MAPPED_ALIGNMENT}, Refusal{0, 100001, ERROR_ACCESS_DENIED},
        Refusal{131072, 0, ERROR_ACCESS_DENIED}}) {
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, refusal.offset, refusal.bytes), nullptr);
    EXPECT_EQ(GetLastError(), refusal.error);
  }
  HANDLE readOnly =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 16, nullptr);
  ASSERT_NE(readOnly, nullptr);
  // A view cannot ask for more access than its mapping was created with.
  EXPECT_EQ(MapViewOfFile(readOnly, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Without a file behind it a mapping has no size to fall back on, so a size of 0 is refused.
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "Empty"),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // The views hold the mapping after its handles are closed; it goes with the last view.
  EXPECT_TRUE(CloseHandle(readOnly));
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(opened));
  EXPECT_STREQ(reader, "hello");
  HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, "Global\\Block");
  EXPECT_NE(again, nullptr);
  // This handle would keep the mapping alive by itself, so it must be closed before the check that
  // the last view takes the mapping with it.
  CloseHandle(again);
  for (const void* view : {static_cast<const void*>(writer), static_cast<const void*>(reader),
                           static_cast<const void*>(tail)})
    EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "Global\\Block"), nullptr);
  // The address no longer belongs to a view, so unmapping it a second time fails.
  EXPECT_FALSE(UnmapViewOfFile(reader));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST(NoMachineSyncTest, NamedObjectsStillWorkWithinTheProcess) {
  // Takes away the setting that names the machine's root, then resets the machine state, so the
  // calls below work without a machine.
  unsetenv("WINSIM_ROOT");
  winsim::Machine::Reset();
  HANDLE first = CreateEventA(nullptr, TRUE, FALSE, "Alone");
  HANDLE second = CreateEventA(nullptr, TRUE, FALSE, "Alone");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Without a machine the second creation must still find the first event by name instead of
  // making a separate one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(SetEvent(first));
  // Setting the event through one handle satisfies a wait on the other, which proves that both
  // refer to one object.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  CloseHandle(first);
  CloseHandle(second);
}

}  // namespace
