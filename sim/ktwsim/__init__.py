"""Router simulator: IPX stations that answer as the managed routers do."""
