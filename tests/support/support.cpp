// The shared fake is header-mostly; this keeps the support library non-empty.
#include "tests/support/fake_host.h"
