// The cube browser.
#include "browser/views/ui/ReaderApp.h"

int main(int argc, char** argv) { return RunBrowser(argc, argv); }
