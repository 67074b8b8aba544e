' The browser's workbook script: opencube.vbs <mode> <file>
Dim mode, path, xl, fso
mode = LCase(WScript.Arguments(0))
path = WScript.Arguments(1)
Set xl = CreateObject("excel.application")
xl.Visible = True
Set fso = CreateObject("scripting.filesystemobject")

Select Case mode
Case "cube"
  Set wb = xl.Workbooks.Open(path)
  For Each pc In wb.PivotCaches
    pc.MaintainConnection = False
  Next
Case "quick"
  Set wb = xl.Workbooks.Open(path)
  UpdateAll wb
Case "quick2"
  Set wb = xl.Workbooks.Open(path)
  UpdateAll wb
  wb.Save
  xl.Quit
Case "full"
  Set wb = xl.Workbooks.Open(path)
  UpdateAll wb
  RefreshFieldLists wb
  wb.Save
  xl.Quit
End Select

Sub UpdateWorksheets(wb)
  For Each ws In wb.Worksheets
    For Each pt In ws.PivotTables
      pt.Update
    Next
  Next
End Sub

Sub UpdateAll(wb)
  UpdateWorksheets wb
  For Each ch In wb.Charts
    ch.PivotLayout.PivotTable.Update
  Next
End Sub

Sub ShowFields(wb, show)
  For Each ws In wb.Worksheets
    For Each pt In ws.PivotTables
      For i = 1 To pt.CubeFields.Count
        pt.CubeFields(i).ShowInFieldList = show
      Next
    Next
  Next
  For Each ch In wb.Charts
    Set pt = ch.PivotLayout.PivotTable
    For i = 1 To pt.CubeFields.Count
      pt.CubeFields(i).ShowInFieldList = show
    Next
  Next
End Sub

Sub RefreshFieldLists(wb)
  For Each pc In wb.PivotCaches
    conn = pc.Connection
    If InStr(1, conn, "msolap", 1) > 0 And InStr(1, conn, ".cub", 1) > 0 Then
      start = InStr(1, conn, "Data Source=", 1) + Len("Data Source=")
      cube = Mid(conn, start, InStr(start, conn, ";") - start)
      If fso.FileExists(cube) Then
        ShowFields wb, False
        copy = Left(cube, Len(cube) - 4) & "_474DJDS2Z3Z.cub"
        fso.CopyFile cube, copy, True
        pc.MaintainConnection = False
        pc.Connection = Replace(conn, cube, copy, 1, -1, 1)
        UpdateAll wb
        pc.MaintainConnection = False
        pc.Connection = Replace(pc.Connection, copy, cube, 1, -1, 1)
        fso.DeleteFile copy
        UpdateWorksheets wb
        ShowFields wb, True
      End If
    End If
  Next
End Sub
