Stop
WScript.Echo "on"