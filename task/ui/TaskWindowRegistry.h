#pragma once
// The registration of each group of the task program's windows (RegisterTaskWindows calls all).
void RegisterActionWindows();
void RegisterEditorWindow();
void RegisterListWindow();
void RegisterWizardWindow();
void RegisterScheduledTasksWindows();
