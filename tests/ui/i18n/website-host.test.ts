import { expect, test } from 'vitest';
import { websiteHost } from '../../../ui/src/i18n/websiteHost';

test.each([
  { address: 'https://www.example.org/fr/', host: 'www.example.org' },
  { address: '  https://site.test  ', host: 'site.test' },
  { address: 'https://site.test:8443', host: 'site.test' },
  { address: undefined, host: 'varaza.app' },
  { address: '', host: 'varaza.app' },
  { address: 'not an address', host: 'varaza.app' },
])('the host name of $address is $host', ({ address, host }) => {
  expect(websiteHost(address)).toBe(host);
});
