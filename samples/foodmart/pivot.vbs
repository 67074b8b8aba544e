' Prints store sales (or the measure named second) by store country (rows) and year (columns)
' from a cube:
'   cscript //nologo pivot.vbs /path/to/sales.cub ["Unit Sales"]
If WScript.Arguments.Count < 1 Then
	WScript.Echo "usage: cscript pivot.vbs <cube file>"
	WScript.Quit 2
End If
Dim cn, cs, row, col, line, measure
measure = "Store Sales"
If WScript.Arguments.Count > 1 Then measure = WScript.Arguments(1)
Set cn = CreateObject("ADODB.Connection")
cn.Open "PROVIDER=MSOLAP.2; DATA SOURCE=" & WScript.Arguments(0)
Set cs = CreateObject("ADOMD.Cellset")
cs.Open "SELECT [Time].[Year].Members ON COLUMNS, [Store].[Country].Members ON ROWS " & _
	"FROM [sales] WHERE ([Measures].[" & measure & "])", cn
line = Left("Store country" & Space(16), 16)
For col = 0 To cs.Axes(0).Positions.Count - 1
	line = line & Right(Space(14) & cs.Axes(0).Positions(col).Members(0).Caption, 14)
Next
WScript.Echo line
For row = 0 To cs.Axes(1).Positions.Count - 1
	line = Left(cs.Axes(1).Positions(row).Members(0).Caption & Space(16), 16)
	For col = 0 To cs.Axes(0).Positions.Count - 1
		line = line & Right(Space(14) & cs.Item(col, row).FormattedValue, 14)
	Next
	WScript.Echo line
Next
cs.Close
cn.Close
