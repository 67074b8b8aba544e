' Opens a cube file in a new workbook, or refreshes the cube pivots of a workbook.
' Arguments: the mode and the file.
'   cube    open the cube as a new workbook and leave Excel open
'   quick   update every pivot table of the workbook and leave Excel open
'   quick2  as quick, then save the workbook and quit
'   full    as quick, then make the pivots read the cube's structure again, save and quit
Option Explicit

Dim oExcel, oFso, oBook, sMode, sPath

Set oExcel = CreateObject("excel.application")
oExcel.Visible = True
Set oFso = CreateObject("scripting.filesystemobject")

sMode = ""
If WScript.Arguments.Count >= 2 Then
  sMode = WScript.Arguments(0)
  sPath = WScript.Arguments(1)
End If

Select Case sMode
  Case "cube"
    Set oBook = oExcel.Workbooks.Open(sPath)
    DropConnections oBook
  Case "quick"
    Set oBook = oExcel.Workbooks.Open(sPath)
    UpdateAllPivots oBook
  Case "quick2"
    Set oBook = oExcel.Workbooks.Open(sPath)
    UpdateAllPivots oBook
    oBook.Save
    oExcel.Quit
  Case "full"
    Set oBook = oExcel.Workbooks.Open(sPath)
    UpdateAllPivots oBook
    RefreshFieldLists oBook
    oBook.Save
    oExcel.Quit
End Select

Sub DropConnections(oBook)
  Dim oCache
  For Each oCache In oBook.PivotCaches
    oCache.MaintainConnection = False
  Next
End Sub

Sub UpdateWorksheetPivots(oBook)
  Dim oSheet, oPivot
  For Each oSheet In oBook.Worksheets
    For Each oPivot In oSheet.PivotTables
      oPivot.Update
    Next
  Next
End Sub

' A chart sheet without a pivot has no pivot layout to update.
Function ChartPivot(oChart)
  Set ChartPivot = Nothing
  On Error Resume Next
  Set ChartPivot = oChart.PivotLayout.PivotTable
  Err.Clear
End Function

Sub UpdateAllPivots(oBook)
  Dim oChart, oPivot
  UpdateWorksheetPivots oBook
  For Each oChart In oBook.Charts
    Set oPivot = ChartPivot(oChart)
    If Not oPivot Is Nothing Then oPivot.Update
  Next
End Sub

Sub ShowPivotFields(oPivot, bShow)
  Dim oField
  For Each oField In oPivot.CubeFields
    oField.ShowInFieldList = bShow
  Next
End Sub

Sub ShowCubeFields(oBook, bShow)
  Dim oSheet, oPivot, oChart
  For Each oSheet In oBook.Worksheets
    For Each oPivot In oSheet.PivotTables
      ShowPivotFields oPivot, bShow
    Next
  Next
  For Each oChart In oBook.Charts
    Set oPivot = ChartPivot(oChart)
    If Not oPivot Is Nothing Then ShowPivotFields oPivot, bShow
  Next
End Sub

' The path between "Data Source=" and the next ";", or "" when the text names none.
Function CubePathOf(sConnection)
  Dim nStart, nEnd
  CubePathOf = ""
  nStart = InStr(1, sConnection, "Data Source=", vbTextCompare)
  If nStart = 0 Then Exit Function
  nStart = nStart + Len("Data Source=")
  nEnd = InStr(nStart, sConnection, ";")
  If nEnd = 0 Then nEnd = Len(sConnection) + 1
  CubePathOf = Mid(sConnection, nStart, nEnd - nStart)
End Function

' Pointing a cache at another file makes it read the cube's structure again, which a plain
' update does not; the copy is that other file.
Sub RefreshFieldLists(oBook)
  Dim oCache, sConnection, sCube, sCopy
  For Each oCache In oBook.PivotCaches
    sConnection = oCache.Connection
    If InStr(1, sConnection, "msolap", vbTextCompare) > 0 And InStr(1, sConnection, ".cub", vbTextCompare) > 0 Then
      sCube = CubePathOf(sConnection)
      If sCube <> "" Then
        If oFso.FileExists(sCube) Then
          ShowCubeFields oBook, False
          sCopy = Left(sCube, Len(sCube) - 4) & "_474DJDS2Z3Z.cub"
          oFso.CopyFile sCube, sCopy, True
          oCache.MaintainConnection = False
          oCache.Connection = Replace(sConnection, sCube, sCopy, 1, -1, vbTextCompare)
          UpdateAllPivots oBook
          oCache.MaintainConnection = False
          oCache.Connection = sConnection
          oFso.DeleteFile sCopy
          UpdateWorksheetPivots oBook
          ShowCubeFields oBook, True
        End If
      End If
    End If
  Next
End Sub
