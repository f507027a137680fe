// Anchor: the schema library carries only compiled-in resources (the SQL of the shipped
// databases and the reference data).
