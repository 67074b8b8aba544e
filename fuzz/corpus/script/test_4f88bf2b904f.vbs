n = 1
n 0