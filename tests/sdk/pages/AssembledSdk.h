// The SDK's parts joined for the account pages' tests, as the running program joins them: the
// UI package installed at start-up and its paths, the entry pages shown in the overlay window
// by the SDK's page controller on the real web engine, the page plugins, the window closed
// from a page, and the payment record.
#pragma once

namespace pagestest {

void assembleSdk();
// Every hook back to nothing.
void disassembleSdk();

}  // namespace pagestest
