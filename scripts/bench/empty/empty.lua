-- Start-up only: the time every other benchmark is measured above.
print("empty")
