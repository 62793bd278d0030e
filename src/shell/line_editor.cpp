#include "shell/decoy.h"
