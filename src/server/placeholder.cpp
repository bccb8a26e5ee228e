namespace kvizor::server {}
