' The training run of the script engine's profile-guided build. Its weight lies where the
' system's scripts spend their time: the cube script's row loop, which converts each field,
' quotes it through a WriteField Sub and writes it to a Unicode text stream. The rest touches
' the everyday work of other scripts so that none of it is laid out as cold code.
' Argument: a scratch folder.
Option Explicit
Dim fso, rows_path, oData, fields(9), count, f, value, total
Set fso = CreateObject("Scripting.FileSystemObject")
rows_path = fso.BuildPath(WScript.Arguments(0), "rows.txt")
Set oData = fso.CreateTextFile(rows_path, True, True)
For f = 0 To 9
  fields(f) = "value " & f & " with ""quote"""
Next
count = 0
Do While count < 20000
  On Error Resume Next
  For f = 0 To 9
    value = ""
    value = CStr(fields(f))
    WriteField value, oData
  Next
  value = 0.0
  value = CDbl(count * 1.25)
  WriteField value, oData
  WriteField fields(count Mod 10), oData
  On Error Goto 0
  oData.WriteLine
  If (count Mod 500) = 0 Then total = total + 1
  count = count + 1
Loop
oData.Close
fso.DeleteFile rows_path

Sub WriteField(data, obj)
  obj.Write """"
  obj.Write Replace(data, """", """""")
  obj.Write """;"
End Sub

' Strings, numbers, dates and arrays.
Dim text, words, idx, sum, parts(), item
For idx = 1 To 3000
  text = "  Line " & idx & ": " & UCase("total") & " = " & FormatNumber(idx * 1.5, 2) & "  "
  text = Trim(text)
  If InStr(1, text, "TOTAL", vbTextCompare) > 0 Then sum = sum + Len(Mid(text, 3, 5)) + Asc(Left(text, 1))
  words = Split(text, " ")
  text = Join(words, "|") & LCase(Right(text, 4)) & Chr(65 + idx Mod 26)
  sum = sum + CLng(idx \ 3) + CInt(idx Mod 7) + Int(idx / 7) + Abs(-idx) + Round(idx / 3, 2)
  If IsNumeric(words(1)) Or IsEmpty(item) Or IsNull(item) Then sum = sum - 1
  text = CStr(DateAdd("d", idx Mod 30, DateSerial(2024, 1, 1))) & Year(Now) & StrComp(text, "x")
  ReDim Preserve parts(idx Mod 50)
  parts(idx Mod 50) = text
Next
For Each item In parts
  sum = sum + Len(item)
Next

' A Dictionary, a class and Select Case.
Dim seen, counter, key
Set seen = CreateObject("Scripting.Dictionary")
Set counter = New Tally
For idx = 1 To 3000
  key = "k" & (idx Mod 97)
  If seen.Exists(key) Then
    seen.Item(key) = seen.Item(key) + 1
  Else
    seen.Add key, 1
  End If
  Select Case idx Mod 4
    Case 0: counter.Add idx
    Case 1, 2: counter.Total = counter.Total + 1
    Case Else: sum = sum + counter.Total
  End Select
Next
For Each key In seen.Keys
  sum = sum + seen(key)
Next

Class Tally
  Private total_
  Public Property Get Total()
    Total = total_
  End Property
  Public Property Let Total(value)
    total_ = value
  End Property
  Public Sub Add(amount)
    total_ = total_ + amount
  End Sub
End Class
