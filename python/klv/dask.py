"""Placeholder."""
def convert(): pass
