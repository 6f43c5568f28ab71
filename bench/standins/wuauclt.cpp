// wuauclt: the update client's command line, which the cleaner uses to have
// the client reset its authorisation and look for updates.
//   wuauclt [/resetauthorization] [/detectnow] [/reportnow] [/updatenow]
// Options in any case. Windows' client takes these as requests to its update
// service and answers nothing; the machine has no update service to ask, so
// the call is recorded in the journal and nothing else happens. Exit code 0;
// any other word is ignored, as the client ignores it. Wine has no wuauclt.
#include "common.h"

int main() {
  bench::journal();
  return 0;
}
