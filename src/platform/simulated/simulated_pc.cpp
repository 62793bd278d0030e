// simulated PC: coming
