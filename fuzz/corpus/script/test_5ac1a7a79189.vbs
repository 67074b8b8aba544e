Set d = Nothing
If True Then d.Add(1, 2)
