[marking]
ids=257,272
outputs=3
conflict=1
