// bcdedit: accepts any boot-configuration command. It succeeds unless the
// setting bcdedit=fail asks for the failure of a store it cannot open.
#include "common.h"

int main() {
  bench::journal();
  if (bench::setting_says_fail(L"bcdedit")) {
    bench::err(L"The boot configuration data store could not be opened.\r\n"
               L"Access is denied.\r\n");
    return 1;
  }
  bench::out(L"The operation completed successfully.\r\n");
  return 0;
}
