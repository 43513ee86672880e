/*
 * Checks that UniqueHandle closes its handle exactly when it should, by asking Windows whether the
 * raw value is still open. Real events and a duplicated process handle serve as test objects.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "base/unique_handle.h"

namespace {

// GetHandleInformation fails for a closed handle. Windows may reuse a closed value, so the checks
// follow directly after the close.
bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != FALSE;
}

TEST(UniqueHandle, ClosesOnceOnEveryPathAndHandsOverOnMove) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(IsOpen(raw));
  {
    UniqueHandle a(raw);
    // Ownership goes from a to b to c, so at the end of the block only c closes the handle.
    UniqueHandle b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    UniqueHandle c;
    c = std::move(b);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  // Reset to another handle closes the first; release keeps it open.
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  UniqueHandle h(first);
  h.reset(second);
  EXPECT_FALSE(IsOpen(first));
  EXPECT_EQ(h.release(), second);
  EXPECT_FALSE(h);
  EXPECT_TRUE(IsOpen(second));
  CloseHandle(second);
}

TEST(UniqueHandle, InvalidHandleValueAndNullAreEmpty) {
  // CreateFileW reports failure with INVALID_HANDLE_VALUE and CreateEventW with null, so both must
  // count as empty.
  EXPECT_FALSE(UniqueHandle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(UniqueHandle(nullptr));
  UniqueHandle file(CreateFileW(L"C:\\no\\such\\folder\\file.txt", GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(file);

  UniqueHandle out;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                              out.put(), 0, FALSE, DUPLICATE_SAME_ACCESS));
  HANDLE dup = out.get();
  EXPECT_TRUE(IsOpen(dup));
  out.put();  // a second put closes what the first one received
  EXPECT_FALSE(IsOpen(dup));
}

}  // namespace
