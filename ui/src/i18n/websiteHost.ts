// The web site's host name, which ends the "update required" message in every language. The
// address comes from the build (VARAZA_WEBSITE_URL); the production site stands in when the
// build gives none or an address that cannot be read.
const productionHost = 'varaza.app';

export function websiteHost(
  address: string | undefined = import.meta.env.VARAZA_WEBSITE_URL,
): string {
  const given = address?.trim();
  if (!given) return productionHost;
  try {
    return new URL(given).hostname || productionHost;
  } catch {
    return productionHost;
  }
}
