// The build this page is, as the service worker served it (a meta line it
// writes in; none when the page came from the network), and the address
// of one of its files for that build: workers and the worklet are started
// with ?v=VERSION, so a tab open while a newer build arrives goes on with
// its own files.
export const pageVersion = document.querySelector<HTMLMetaElement>('meta[name="glimmerdot-version"]')?.content ?? '';

export function versioned(name: string, base: string): URL {
  const url = new URL(name, base);
  if (pageVersion !== '') url.searchParams.set('v', pageVersion);
  return url;
}
