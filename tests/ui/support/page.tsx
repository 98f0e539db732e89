// The page built and started as App builds and starts it, through its one composition
// (createPageStores, its start, and the hooks of ui/src/page), with only the part a test looks
// at drawn.
import { act, render } from '@testing-library/react';
import { useEffect, useState, type ComponentType } from 'react';
import { createPageStores, type PageStores } from '../../../ui/src/page/pageStores';

export interface PagePartProps {
  stores: PageStores;
}

/**
 * Draws `Part` over the page's stores, built once with the key `storedKey` and started after
 * the first draw; `prepare` sees them before it (to spy on a hand-over, say). A key still
 * settling when the part goes settles no more, so it cannot reach the next test's shell.
 */
export function renderPagePart(
  storedKey: string,
  Part: ComponentType<PagePartProps>,
  prepare: (stores: PageStores) => void = () => {},
) {
  function Page() {
    const [stores] = useState(() => {
      const built = createPageStores({ storedApiKey: storedKey });
      prepare(built);
      return built;
    });
    useEffect(() => stores.start(), [stores]);
    return <Part stores={stores} />;
  }
  return render(<Page />);
}

/** Lets answers and deliveries that are already due be applied. */
export const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
