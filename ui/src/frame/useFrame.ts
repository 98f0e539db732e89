import { useCallback, useState } from 'react';
import type { Tab } from './Tabs';

/** What the frame itself holds: the tab in front and the menu. */
export function useFrame() {
  const [currentTab, selectTab] = useState<Tab>('create');
  const [menuOpen, setMenuOpen] = useState(false);
  return {
    currentTab,
    selectTab,
    menuOpen,
    toggleMenu: useCallback(() => setMenuOpen((open) => !open), []),
    closeMenu: useCallback(() => setMenuOpen(false), []),
  };
}
