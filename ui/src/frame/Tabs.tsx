import { translate } from '../i18n';

export type Tab = 'create' | 'manage';

const tabs: readonly Tab[] = ['create', 'manage'];

interface TabsProps {
  current: Tab;
  onSelect(tab: Tab): void;
}

export function Tabs({ current, onSelect }: TabsProps) {
  return (
    <div className="tabs" role="tablist">
      {tabs.map((tab) => (
        <button
          key={tab}
          type="button"
          role="tab"
          className={tab === current ? 'tab active' : 'tab'}
          aria-selected={tab === current}
          onClick={() => onSelect(tab)}
        >
          {translate(tab === 'create' ? 'tabs.create' : 'tabs.manage')}
        </button>
      ))}
    </div>
  );
}
