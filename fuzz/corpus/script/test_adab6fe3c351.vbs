WScript.Echo 1
value=Left(A_f_9, 3
