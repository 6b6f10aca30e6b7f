#include "shell/ui/ResultsChildWnd.h"
