[marking]
ids=8,262
outputs=3
conflict=1
