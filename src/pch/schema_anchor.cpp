// Anchor: the schema library carries only the compiled-in SQL resources.
