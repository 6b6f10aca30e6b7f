#include "app/ui/ResultsChildWnd.h"
