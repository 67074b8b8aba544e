#pragma once
// The document commands that open the designer's dialogs on the dashboard: dependencies, the
// template scan, variables and styles. Each marks the document modified when it changed it.
class CDashboardDoc;

// "Dependencies" (32780).
void OnDependencies(CDashboardDoc& document);
// The template scan (32785, and after an HTML-typed property changed).
void OnScanTemplateDependencies(CDashboardDoc& document);
// "Variables" (32794): values worked out first, so that Preview of "projectname" shows one.
void OnVariables(CDashboardDoc& document);
// "Save Style" (32772) for the shown item; true when a style file was written (the Apply
// Style menu is rebuilt then).
bool OnSaveStyle(CDashboardDoc& document);
// "Organize Styles" (33000).
void OnOrganizeStyles();
