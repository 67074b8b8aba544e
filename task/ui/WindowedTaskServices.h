#pragma once
// The task program's services as its windowed start provides them: the toolkit's file dialogs.
#include "task/CTaskServices.h"

void FillWindowedTaskServices(CTaskServices& services);
